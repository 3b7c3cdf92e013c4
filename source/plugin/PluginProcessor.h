#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "link/ChannelGang.h"
#include "presets/HostPrograms.h"
#include "model/ControlLaws.h"
#include "model/ParameterIds.h"
#include "plugin/ChannelState.h"
#include "model/MeterFeed.h"
#include "plugin/SidechainMonitor.h"
#include "plugin/StereoLink.h"
#include "presets/PresetManager.h"
#include "dsp/KeptUntilChanged.h"

namespace velmar
{
class VelmarTwinAudioProcessor : public juce::AudioProcessor
{
public:
    VelmarTwinAudioProcessor();
    ~VelmarTwinAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    // Starts the detectors and the ramps afresh from the parameters' values, as prepareToPlay
    // does at the prepared rate. Allocates nothing: a format whose host sets its values only
    // after activating it calls this from the audio thread, with the first block.
    void restartAudio() noexcept;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // What the editor, the tools and the tests reach: the parameters, the presets, the values
    // published for the meters, and the stereo link's gang.
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return apvts; }
    const juce::AudioProcessorValueTreeState& getParameterState() const noexcept { return apvts; }
    velmar::PresetManager& getPresetManager() noexcept { return presetManager; }
    const velmar::PresetManager& getPresetManager() const noexcept { return presetManager; }
    velmar::MeterFeed& getMeterFeed() noexcept { return meters; }
    const velmar::MeterFeed& getMeterFeed() const noexcept { return meters; }
    velmar::ChannelGang& getGang() noexcept { return stereoLink.getGang(); }

private:
    // Members in construction order; destruction runs in reverse, so the stereo link (which
    // points at the parameters and the preset manager) goes first.
    juce::AudioProcessorValueTreeState apvts;
    velmar::PresetManager presetManager;
    velmar::HostPrograms programs { presetManager };
    velmar::MeterFeed meters;
    std::array<velmar::ChannelState, 2> channels;
    std::atomic<float>* linkValue = nullptr;
    std::atomic<float>* powerValue = nullptr;
    std::atomic<float>* scExternalValue = nullptr;
    velmar::SidechainMonitor sidechainMonitor;
    juce::SmoothedValue<float> powerRamp { 0.0f };
    velmar::StereoLink stereoLink { apvts, presetManager };

    static BusesProperties defaultBuses();

    velmar::SidechainMonitor::Routing routeSidechain (int bufferChannels, int numSamples) const noexcept;

    // One channel's controls as a block uses them.
    struct ChannelControls
    {
        velmar::dsp::ChannelSettings settings;
        float outputGain = 1.0f; // make-up gain, linear
    };

    // The controls kept with the parameter values they were made from: most blocks find the
    // values unchanged and skip the conversions (exponentials, a power) altogether.
    using ParameterValues = std::array<float, velmar::ids::numChannelParams>;
    std::array<velmar::dsp::KeptUntilChanged<ParameterValues, ChannelControls>, 2> controlsCache;

    // The prepared sample rate and the engine's constants for it.
    velmar::dsp::BlockConstants blockConstants = velmar::dsp::BlockConstants::forSampleRate (48000.0);

    const ChannelControls& readControls (int channel) noexcept;
    ChannelControls controlsFor (const ParameterValues& values) const noexcept;

    // Publishes each gate where the engine's state has it and no gain reduction: what the lamps
    // show before the first block, so that a host that has run no audio yet shows the same as
    // one that has, and neither shows a value the engine never had.
    void publishRestingMeters() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmarTwinAudioProcessor)
};
} // namespace velmar
