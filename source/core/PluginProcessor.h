#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ChannelGang.h"
#include "core/ControlLaws.h"
#include "core/ParameterIds.h"
#include "core/MeterFeed.h"
#include "core/ChannelState.h"
#include "presets/PresetManager.h"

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
    static constexpr int numChannelParams = velmar::ids::numChannelParams;
    static constexpr auto& channelParams = velmar::ids::channelBases;
    static constexpr float gateOffDbu = velmar::laws::gateOffDbu;

    static juce::String pid (const char* base, int channel);
    static float slopeFromKnob (float knob);
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // The (A, B) parameter pairs that stereo link moves together.
    static std::vector<velmar::ChannelGang::Pair> gangedPairs (juce::AudioProcessorValueTreeState&);
    velmar::ChannelGang& getGang() noexcept { return *gang; }

    // Members in construction order; destruction runs in reverse, so the gang (which points at
    // the parameters and is driven by the preset manager's hooks) goes first.
    juce::AudioProcessorValueTreeState apvts;
    velmar::PresetManager presetManager;

    std::array<ChannelFeed, 2> feed;

private:
    std::array<ChannelState, 2> channels;
    std::atomic<float>* linkValue = nullptr;
    std::atomic<float>* powerValue = nullptr;
    std::atomic<float>* scExternalValue = nullptr;

public:
    std::atomic<float> sidechainLevelDb { -120.0f };
    std::atomic<bool> sidechainPresent { false };

private:
    // Starts far in the past so that a fresh instance reports no side-chain signal.
    juce::int64 samplesSinceSidechain = juce::int64 (1) << 30;
    std::unique_ptr<velmar::ChannelGang> gang;
    juce::SmoothedValue<float> powerRamp { 0.0f };
    double sampleRate = 48000.0;

    static BusesProperties defaultBuses();
    void createGang();

    struct SidechainRouting
    {
        int layoutChannels = 0; // channels of the side-chain bus in the current layout
        int first = 0;          // its first channel's index in the process buffer
        int used = 0;           // channels keyed from, at most two
        bool connected = false;
    };

    SidechainRouting routeSidechain (int bufferChannels, int numSamples) const noexcept;
    void updateSidechainStatus (const juce::AudioBuffer<float>&, const SidechainRouting&, int numSamples) noexcept;
    // One channel's controls as a block uses them.
    struct ChannelControls
    {
        velmar::dsp::ChannelSettings settings;
        float outputGain = 1.0f; // make-up gain, linear
    };

    ChannelControls readControls (const ChannelState& source) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmarTwinAudioProcessor)
};
