#include "lv2/PluginInstance.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <cmath>
#include <cstring>

#include "lv2/Features.h"
#include "lv2/Uris.h"
#include "plugin/SessionState.h"

namespace velmar::lv2
{
namespace
{
// Without a host's word on its block length, runs are taken in pieces of this size; a host that
// names a larger maximum gets pieces up to this cap, and longer runs are split.
constexpr int defaultChunkSize = 1024;
constexpr int largestChunkSize = 8192;

// The host's block length, from the options it passed: its maximum, else its usual length.
int chunkSizeFor (const LV2_Feature* const* features, LV2_URID_Map* map)
{
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
    if (options == nullptr || map == nullptr)
        return defaultChunkSize;

    const auto intType = map->map (map->handle, LV2_ATOM__Int);
    const auto lengthOf = [&] (const char* key) {
        const auto* value = optionValue (options, map->map (map->handle, key), intType, sizeof (int32_t));
        return value != nullptr ? *static_cast<const int32_t*> (value) : 0;
    };

    for (const auto* key : { LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength })
        if (const auto length = lengthOf (key); length > 0)
            return juce::jmin (length, largestChunkSize);
    return defaultChunkSize;
}

// Made through the framework's factory, which also tells the processor which format hosts it.
std::unique_ptr<VelmarTwinAudioProcessor> createProcessor()
{
    auto created = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_LV2);
    jassert (dynamic_cast<VelmarTwinAudioProcessor*> (created.get()) != nullptr);
    return std::unique_ptr<VelmarTwinAudioProcessor> (static_cast<VelmarTwinAudioProcessor*> (created.release()));
}
} // namespace

PluginInstance::PluginInstance (double rate, const LV2_Feature* const* features)
    : processor (createProcessor()),
      map (static_cast<LV2_URID_Map*> (const_cast<void*> (featureData (features, LV2_URID__map)))), sampleRate (rate),
      chunkSize (chunkSizeFor (features, map))
{
    processor->enableAllBuses();
    processor->setRateAndBufferSizeDetails (sampleRate, chunkSize);
    processor->prepareToPlay (sampleRate, chunkSize);
    scratch.setSize ((int) (ports::numMainChannels + ports::numSidechainChannels), chunkSize);
    scratch.clear();

    portOfParameterIndex.assign ((size_t) processor->getParameters().size(), -1);
    const auto entries = params::all();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto* parameter = processor->getParameterState().getParameter (entries[i].id);
        jassert (parameter != nullptr);
        parameters[i] = parameter;
        specs[i] = entries[i].spec;
        lastPortValues[i] = entries[i].spec->range.defaultValue;
        if (parameter != nullptr)
            portOfParameterIndex[(size_t) parameter->getParameterIndex()] = (int) i;
    }
    processor->addListener (this);
}

PluginInstance::~PluginInstance() { processor->removeListener (this); }

void PluginInstance::connect (uint32_t port, void* data) noexcept
{
    if (port < ports::sidechainIn)
        mainIn[port - ports::mainIn] = static_cast<const float*> (data);
    else if (port < ports::mainOut)
        sidechainIn[port - ports::sidechainIn] = static_cast<const float*> (data);
    else if (port < ports::firstParameter)
        mainOut[port - ports::mainOut] = static_cast<float*> (data);
    else if (ports::isParameter (port))
        controls[port - ports::firstParameter] = static_cast<const float*> (data);
    else if (port == ports::latency)
        latencyOut = static_cast<float*> (data);
    else if (port == ports::gainReduction || port == ports::gainReduction + 1)
        gainReductionOut[port - ports::gainReduction] = static_cast<float*> (data);
    else if (port == ports::freeWheeling)
        freeWheelingIn = static_cast<const float*> (data);
    else if (port == ports::enabled)
        enabledIn = static_cast<const float*> (data);
}

void PluginInstance::activate()
{
    // A host activates after instantiating and again after a pause: the detectors and ramps start
    // afresh, as from a stop in any host, with the first run that has audio. Only then are the
    // values the host means to start from in place (its ports, a state it restored after
    // activating); prepared now, the first milliseconds would ramp from the previous ones, and a
    // session saved with the power off would pass them through processed.
    startPending = true;
}

void PluginInstance::run (uint32_t numSamples) noexcept
{
    applyControlPorts (portsOverridePending.exchange (false, std::memory_order_acq_rel));

    if (startPending && numSamples > 0)
    {
        startPending = false;
        processor->restartAudio();
    }

    if (freeWheelingIn != nullptr && (*freeWheelingIn > 0.5f) != freeWheeling)
    {
        freeWheeling = ! freeWheeling;
        processor->setNonRealtime (freeWheeling);
    }

    for (uint32_t done = 0; done < numSamples;)
    {
        const auto length = juce::jmin (numSamples - done, (uint32_t) chunkSize);
        processChunk (done, length);
        done += length;
    }

    writeOutputPorts();
}

void PluginInstance::applyControlPorts (bool everyPort) noexcept
{
    for (size_t i = 0; i < controls.size(); ++i)
        if (controls[i] != nullptr)
            takePortValue (i, *controls[i], everyPort);
}

void PluginInstance::hostPortChanged (uint32_t index, float value) noexcept
{
    if (index < ports::numParameters)
        takePortValue (index, value, false);
}

void PluginInstance::takePortValue (size_t index, float value, bool evenIfUnmoved) noexcept
{
    if (parameters[index] == nullptr || std::isnan (value))
        return;
    if (value == lastPortValues[index].load (std::memory_order_relaxed) && ! evenIfUnmoved)
        return;
    lastPortValues[index].store (value, std::memory_order_relaxed);
    if (inGesture[index].load (std::memory_order_relaxed))
        return;

    const auto& range = specs[index]->range;
    auto plain = juce::jlimit (range.min, range.max, value);
    if (range.isSwitch)
        plain = plain > 0.5f ? 1.0f : 0.0f;

    auto& parameter = *parameters[index];
    const auto normalised = parameter.convertTo0to1 (plain);
    if (normalised != parameter.getValue())
        parameter.setValueNotifyingHost (normalised);
}

void PluginInstance::processChunk (uint32_t offset, uint32_t length) noexcept
{
    const auto n = (int) length;
    const auto fill = [&] (int channel, const float* source) {
        if (source != nullptr)
            juce::FloatVectorOperations::copy (scratch.getWritePointer (channel), source + offset, n);
        else
            juce::FloatVectorOperations::clear (scratch.getWritePointer (channel), n);
    };
    for (uint32_t c = 0; c < ports::numMainChannels; ++c)
        fill ((int) c, mainIn[c]);
    for (uint32_t c = 0; c < ports::numSidechainChannels; ++c)
        fill ((int) (ports::numMainChannels + c), sidechainIn[c]);

    // A view of the scratch channels at this chunk's length; it refers to them, allocating nothing.
    juce::AudioBuffer<float> chunk (scratch.getArrayOfWritePointers(), scratch.getNumChannels(), n);
    if (enabledIn == nullptr || *enabledIn > 0.5f)
        processor->processBlock (chunk, noMidi);
    else
        processor->processBlockBypassed (chunk, noMidi);

    for (uint32_t c = 0; c < ports::numMainChannels; ++c)
        if (mainOut[c] != nullptr)
            juce::FloatVectorOperations::copy (mainOut[c] + offset, chunk.getReadPointer ((int) c), n);
}

void PluginInstance::writeOutputPorts() noexcept
{
    if (latencyOut != nullptr)
        *latencyOut = (float) processor->getLatencySamples();

    auto& meters = processor->getMeterFeed();
    for (size_t c = 0; c < gainReductionOut.size(); ++c)
        if (gainReductionOut[c] != nullptr)
            *gainReductionOut[c] = juce::jlimit (0.0f, ports::maxGainReductionDb,
                                                 meters.channels[c].gainReductionDb.load (std::memory_order_relaxed));
}

std::optional<uint32_t> PluginInstance::controlPortOf (int parameterIndex) const noexcept
{
    if (! juce::isPositiveAndBelow (parameterIndex, (int) portOfParameterIndex.size())
        || portOfParameterIndex[(size_t) parameterIndex] < 0)
        return std::nullopt;
    return ports::firstParameter + (uint32_t) portOfParameterIndex[(size_t) parameterIndex];
}

void PluginInstance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    if (const auto port = controlPortOf (parameterIndex))
        inGesture[*port - ports::firstParameter].store (true);
}

void PluginInstance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (const auto port = controlPortOf (parameterIndex))
        inGesture[*port - ports::firstParameter].store (false);
}

LV2_State_Status PluginInstance::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    const auto urid = [this] (const std::string& uri) { return map->map (map->handle, uri.c_str()); };
    constexpr uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;

    if (const auto selection = processor->getPresetManager().getSelection())
    {
        const auto name = selection->name.toStdString();
        store (handle, urid (uris::presetName), name.c_str(), name.size() + 1, urid (LV2_ATOM__String), flags);
        const int32_t isUser = selection->isUser ? 1 : 0;
        store (handle, urid (uris::presetIsUser), &isUser, sizeof (isUser), urid (LV2_ATOM__Bool), flags);
    }

    if (const auto scale = session::scale (processor->getParameterState().copyState()); ! scale.isVoid())
    {
        const auto value = (double) scale;
        store (handle, urid (uris::uiScale), &value, sizeof (value), urid (LV2_ATOM__Double), flags);
    }
    return LV2_STATE_SUCCESS;
}

LV2_State_Status PluginInstance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (map == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    const auto urid = [this] (const std::string& uri) { return map->map (map->handle, uri.c_str()); };

    struct Found
    {
        const void* data = nullptr;
        size_t size = 0;
        LV2_URID type = 0;
    };
    const auto find = [&] (const std::string& key) {
        Found f;
        uint32_t flags = 0;
        f.data = retrieve (handle, urid (key), &f.size, &f.type, &flags);
        return f;
    };
    const auto asString = [&] (const Found& f) {
        const auto* text = static_cast<const char*> (f.data);
        return juce::String::fromUTF8 (text, (int) ::strnlen (text, f.size));
    };

    // A session saved by a release whose ports held no values: its state holds them all. The
    // host's ports keep their defaults meanwhile and must not override it; the panel tells the
    // host once it is open.
    if (const auto legacy = find (uris::legacyState); legacy.data != nullptr)
    {
        if (legacy.type != urid (LV2_ATOM__String))
            return LV2_STATE_ERR_BAD_TYPE;
        juce::MemoryBlock block;
        if (! block.fromBase64Encoding (asString (legacy)))
            return LV2_STATE_ERR_UNKNOWN;
        portsOverridePending.store (false);
        processor->setStateInformation (block.getData(), (int) block.getSize());
        return LV2_STATE_SUCCESS;
    }

    // Otherwise the ports carry every value: what the state or preset set there, or what a host's
    // automation holds there meanwhile, is what the next run plays.
    portsOverridePending.store (true);

    // A factory preset. Its values are loaded here too, all at once with the stereo link stood
    // aside (a preset may set the channels apart), so the next run finds them in place and moves
    // only what the host holds elsewhere.
    if (const auto program = find (uris::program);
        program.data != nullptr && program.type == urid (LV2_ATOM__Int) && program.size == sizeof (int32_t))
    {
        int32_t index = 0;
        std::memcpy (&index, program.data, sizeof (index));
        processor->setCurrentProgram ((int) index);
        return LV2_STATE_SUCCESS;
    }

    std::optional<PresetManager::Selection> selection;
    if (const auto name = find (uris::presetName); name.data != nullptr && name.type == urid (LV2_ATOM__String))
    {
        const auto isUser = find (uris::presetIsUser);
        int32_t userFlag = 0;
        if (isUser.data != nullptr && isUser.type == urid (LV2_ATOM__Bool) && isUser.size == sizeof (int32_t))
            std::memcpy (&userFlag, isUser.data, sizeof (userFlag));
        selection = PresetManager::Selection { asString (name), userFlag != 0 };
    }
    processor->getPresetManager().syncFromState (selection);

    if (const auto scale = find (uris::uiScale);
        scale.data != nullptr && scale.type == urid (LV2_ATOM__Double) && scale.size == sizeof (double))
    {
        double value = 0.0;
        std::memcpy (&value, scale.data, sizeof (value));
        session::setScale (processor->getParameterState().state, value);
    }
    return LV2_STATE_SUCCESS;
}
} // namespace velmar::lv2
