#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

#include "lv2/MessageLoop.h"
#include "lv2/Ports.h"
#include "plugin/PluginProcessor.h"

namespace velmar::lv2
{
// One instance of the LV2 plug-in: the processor behind the host's ports. The host's ports are the
// truth for every value they carry: each control input is read at the start of every run and
// passed to its parameter when the host has moved it, and the first run after a restored state
// or preset passes every port on, moved or not (a port automation holds keeps its value through a
// preset). The panel (the UI, through instance access) changes the parameters itself and tells
// the host's ports (UiInstance). A run of any length is processed in chunks of the size prepared
// here, in buffers allocated here, so the audio thread never allocates.
class PluginInstance : private juce::AudioProcessorListener
{
public:
    PluginInstance (double sampleRate, const LV2_Feature* const* features);
    ~PluginInstance() override;

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numSamples) noexcept;

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    VelmarTwinAudioProcessor& getProcessor() noexcept { return *processor; }

    // The parameter behind control port `index` (counted from the first control port), and the
    // value the host's port held when a run or the UI last saw it. A value the plug-in holds but
    // the host's port does not is one the host has yet to be told of (the panel's UI tells it).
    juce::RangedAudioParameter* getParameter (uint32_t index) const noexcept { return parameters[index]; }
    float getHostValue (uint32_t index) const noexcept
    {
        return lastPortValues[index].load (std::memory_order_relaxed);
    }

    // A control port's value as the host reports it to the UI, which may come with no run at all
    // (a stopped engine): taken as a run takes it, when the host has moved the port.
    void hostPortChanged (uint32_t index, float value) noexcept;

    // The control port (its index among all ports) of the processor's parameter `parameterIndex`.
    std::optional<uint32_t> controlPortOf (int parameterIndex) const noexcept;

    // The largest run processed in one piece; longer runs are split.
    int getChunkSize() const noexcept { return chunkSize; }

private:
    void applyControlPorts (bool everyPort) noexcept;
    void takePortValue (size_t index, float value, bool evenIfUnmoved) noexcept;
    void processChunk (uint32_t offset, uint32_t length) noexcept;
    void writeOutputPorts() noexcept;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    juce::ScopedJuceInitialiser_GUI framework;
    MessageThreadHold messageThread;

    std::unique_ptr<VelmarTwinAudioProcessor> processor;
    LV2_URID_Map* map = nullptr;
    double sampleRate;
    int chunkSize = 0;

    std::array<const float*, ports::numMainChannels> mainIn {};
    std::array<const float*, ports::numSidechainChannels> sidechainIn {};
    std::array<float*, ports::numMainChannels> mainOut {};
    std::array<const float*, ports::numParameters> controls {};
    float* latencyOut = nullptr;
    std::array<float*, 2> gainReductionOut {};
    const float* freeWheelingIn = nullptr;
    const float* enabledIn = nullptr;

    // Per control port: its parameter, the value last read from the port, and whether the panel
    // is dragging the parameter (a host's echo of the drag must not pull it back meanwhile).
    std::array<juce::RangedAudioParameter*, ports::numParameters> parameters {};
    std::array<const params::Spec*, ports::numParameters> specs {};
    std::array<std::atomic<float>, ports::numParameters> lastPortValues {};
    std::array<std::atomic<bool>, ports::numParameters> inGesture {};
    std::vector<int> portOfParameterIndex;

    bool freeWheeling = false;
    bool startPending = true; // the next run with audio starts the processor afresh
    // Set by a restore that the host's ports are to override, taken by the next run.
    std::atomic<bool> portsOverridePending { false };
    juce::AudioBuffer<float> scratch; // main input and side-chain, chunkSize long
    juce::MidiBuffer noMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginInstance)
};
} // namespace velmar::lv2
