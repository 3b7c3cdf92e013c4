// The audio side of the processor: routing, per-block settings, the three 20 ms ramps and the
// values published for the editor. The per-sample work lives in the DSP engine.

#include "plugin/PluginProcessor.h"

#include "link/LeadingChannel.h"

namespace velmar
{
namespace
{
using velmar::dsp::ChannelSettings;
namespace ids = velmar::ids;

// The ramps are rendered into stack arrays one chunk at a time, so any host block size works
// without allocating.
constexpr int chunkSize = velmar::dsp::block::chunkSize;
constexpr double rampSeconds = 0.02;

float decibelsToGain (float dB) { return std::pow (10.0f, dB / 20.0f); }

thread_local volatile bool moduleStorageInPlace = false;

// A settled ramp is handed over as its one value; a moving one is rendered into out.
velmar::dsp::Ramp renderRamp (juce::SmoothedValue<float>& ramp, float* out, int n) noexcept
{
    if (! ramp.isSmoothing())
        return velmar::dsp::Ramp::constant (ramp.getTargetValue());
    for (int i = 0; i < n; ++i)
        out[i] = ramp.getNextValue();
    return velmar::dsp::Ramp::of (out);
}
} // namespace

const VelmarTwinAudioProcessor::ChannelControls& VelmarTwinAudioProcessor::readControls (int channel) noexcept
{
    // Each value is loaded once, so automation landing mid-read cannot split one control's uses.
    ParameterValues values;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = channels[(size_t) channel].params[i]->load (std::memory_order_relaxed);

    return controlsCache[(size_t) channel].get (values, [this] (const ParameterValues& v) { return controlsFor (v); });
}

VelmarTwinAudioProcessor::ChannelControls VelmarTwinAudioProcessor::controlsFor (
    const ParameterValues& values) const noexcept
{
    const auto value = [&values] (ids::ChannelParam which) { return values[(size_t) which]; };
    const auto isOn = [&value] (ids::ChannelParam which) { return value (which) > 0.5f; };

    ChannelControls controls;
    auto& s = controls.settings;
    s.thresholdDbfs = velmar::laws::dbfsFromDbu (value (ids::threshold));
    s.slope = velmar::laws::slopeFromKnob (value (ids::ratio));
    s.kneeDb = isOn (ids::hard) ? 0.0f : velmar::laws::softKneeDb;
    s.peakMode = isOn (ids::peak);
    velmar::dsp::setDetectorCoefficients (s, value (ids::attack), value (ids::release), blockConstants.sampleRate);
    s.gateThresholdDbfs = velmar::laws::dbfsFromDbu (value (ids::gate));
    s.gateRateSeconds = value (ids::gateRate);
    s.gateEnabled = ! velmar::laws::gateIsOff (value (ids::gate));
    s.compIn = isOn (ids::comp);
    controls.outputGain = decibelsToGain (value (ids::output));
    return controls;
}

void VelmarTwinAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    blockConstants = velmar::dsp::BlockConstants::forSampleRate (newSampleRate);
    for (auto& cache : controlsCache)
        cache.forget(); // the timings depend on the sample rate

    restartAudio();
}

void VelmarTwinAudioProcessor::restartAudio() noexcept
{
    const auto sampleRate = blockConstants.sampleRate;
    // Linked channels run on channel A's controls, so channel B starts where A is: a setting on A
    // that the link has yet to copy to B (it copies on the message thread, perhaps after the
    // audio starts) must not ramp B in from its own value.
    const auto linked = linkValue->load (std::memory_order_relaxed) > 0.5f;
    for (int c = 0; c < (int) channels.size(); ++c)
    {
        auto& channel = channels[(size_t) c];
        const auto& controls = channels[(size_t) stereo::controllingChannel (c, linked)];
        channel.dsp.reset();
        channel.outputGain.reset (sampleRate, rampSeconds);
        channel.outputGain.setCurrentAndTargetValue (decibelsToGain (controls.value (ids::output)));
        channel.compMix.reset (sampleRate, rampSeconds);
        channel.compMix.setCurrentAndTargetValue (controls.isOn (ids::comp) ? 1.0f : 0.0f);
    }

    powerRamp.reset (sampleRate, rampSeconds);
    powerRamp.setCurrentAndTargetValue (powerValue->load() > 0.5f ? 1.0f : 0.0f);

    publishRestingMeters();
}

void VelmarTwinAudioProcessor::publishRestingMeters() noexcept
{
    for (size_t c = 0; c < meters.channels.size(); ++c)
    {
        meters.channels[c].gainReductionDb.store (0.0f, std::memory_order_relaxed);
        meters.channels[c].gateGain.store (channels[c].dsp.gate.gain, std::memory_order_relaxed);
    }
}

void VelmarTwinAudioProcessor::releaseResources() {}

velmar::SidechainMonitor::Routing VelmarTwinAudioProcessor::routeSidechain (int bufferChannels,
                                                                            int numSamples) const noexcept
{
    velmar::SidechainMonitor::Routing sc;
    if (auto* bus = getBusCount (true) > 1 ? getBus (true, 1) : nullptr)
        sc.layoutChannels = bus->getNumberOfChannels();

    if (sc.layoutChannels > 0)
    {
        sc.first = getBus (true, 1)->getChannelIndexInProcessBlockBuffer (0);
        sc.used = juce::jmin (2, sc.layoutChannels, juce::jmax (0, bufferChannels - sc.first));
    }
    sc.connected = sc.used > 0 && numSamples > 0;
    return sc;
}

// The locks on the audio thread are the framework's: its VST3 wrapper and the Standalone
// application's audio player hold the processor's callback lock around each call of this (our
// LV2 module takes none). Nothing in the plug-in takes it, and the framework takes it elsewhere only in
// suspendProcessing, which nothing here calls, so in a plug-in host it never makes a block wait.
// A parameter the host changes with a block is passed to its listeners under the parameter's and
// the processor's listener locks (two per change), which other threads hold only while adding or
// removing a listener (the panel opening or closing) or passing on a change of their own.
// The Standalone's player also holds a lock of its own around each callback, which the message
// thread takes while the audio device starts, stops or changes: only then can a block wait.
void VelmarTwinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // A plug-in module's thread-local storage is allocated by the system's loader on a thread's
    // first use of it, and the framework's VST3 wrapper uses it whenever the host changes a
    // parameter. Touched in every block, so that a new audio thread pays for it in its first
    // block instead of in the middle of its first automation.
    moduleStorageInPlace = true;

    const auto numSamples = buffer.getNumSamples();
    const auto bufferChannels = buffer.getNumChannels();

    const auto sc = routeSidechain (bufferChannels, numSamples);
    sidechainMonitor.update (buffer, sc, numSamples, blockConstants.sampleRate, meters);

    auto numChannels = bufferChannels;
    if (getBusCount (false) > 0)
        numChannels = juce::jmin (numChannels, juce::jmax (1, getBus (false, 0)->getNumberOfChannels()));
    if (sc.layoutChannels > 0)
        numChannels = juce::jmin (numChannels, sc.first);
    for (int ch = 2; ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);

    if (numChannels <= 0 || numSamples == 0)
        return;

    const auto processed = juce::jmin (2, numChannels);
    const auto linked = processed > 1 && linkValue->load (std::memory_order_relaxed) > 0.5f;
    const auto powerOn = powerValue->load (std::memory_order_relaxed) > 0.5f;
    powerRamp.setTargetValue (powerOn ? 1.0f : 0.0f);

    // Linked channels run on channel A's controls; the ramps themselves stay per channel.
    ChannelControls controls[2];
    for (int c = 0; c < processed; ++c)
    {
        const auto leader = stereo::controllingChannel (c, linked);
        controls[c] = leader == c ? readControls (c) : controls[leader];
    }

    ChannelSettings settings[2];
    velmar::dsp::ChannelDspState states[2];
    for (int c = 0; c < processed; ++c)
    {
        settings[c] = controls[c].settings;
        channels[(size_t) c].outputGain.setTargetValue (controls[c].outputGain);
        channels[(size_t) c].compMix.setTargetValue (settings[c].compIn ? 1.0f : 0.0f);
        states[c] = channels[(size_t) c].dsp;
    }

    auto keys = velmar::dsp::KeySource::own;
    if (scExternalValue->load (std::memory_order_relaxed) > 0.5f)
        keys = sc.connected ? velmar::dsp::KeySource::external : velmar::dsp::KeySource::silent;

    float grMax[2] = { 0.0f, 0.0f };
    float power[chunkSize], compMix[2][chunkSize], outputGain[2][chunkSize];

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = juce::jmin (chunkSize, numSamples - start);

        velmar::dsp::BlockIO io;
        io.numChannels = processed;
        io.numSamples = n;
        io.linked = linked;
        io.keys = keys;
        io.power = renderRamp (powerRamp, power, n);

        for (int c = 0; c < processed; ++c)
        {
            io.main[c] = buffer.getWritePointer (c, start);
            io.compMix[c] = renderRamp (channels[(size_t) c].compMix, compMix[c], n);
            io.outputGain[c] = renderRamp (channels[(size_t) c].outputGain, outputGain[c], n);
        }

        if (keys == velmar::dsp::KeySource::external)
        {
            io.keyFirst = buffer.getReadPointer (sc.first, start);
            io.keyLast = buffer.getReadPointer (sc.first + sc.used - 1, start);
        }

        velmar::dsp::runEngine (states, settings, blockConstants, io, grMax);
    }

    for (int c = 0; c < 2; ++c)
    {
        auto& f = meters.channels[(size_t) c];
        if (c < processed)
        {
            channels[(size_t) c].dsp = states[c];
            f.gainReductionDb.store (powerOn && settings[c].compIn ? grMax[c] : 0.0f, std::memory_order_relaxed);
            f.gateGain.store (states[c].gate.gain, std::memory_order_relaxed);
        }
        else
        {
            // A channel the layout leaves out is not run: its gate stays where it stands.
            f.gainReductionDb.store (0.0f, std::memory_order_relaxed);
            f.gateGain.store (channels[(size_t) c].dsp.gate.gain, std::memory_order_relaxed);
        }
    }
}
} // namespace velmar
