#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ParameterIds.h"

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
    static const char* const channelParams[numChannelParams];
    static constexpr float gateOffDbu = -70.0f;

    static juce::String pid (const char* base, int channel);
    static float slopeFromKnob (float knob);
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    juce::AudioProcessorValueTreeState apvts;

private:
    static BusesProperties defaultBuses();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmarTwinAudioProcessor)
};
