#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VelmarTwinAudioProcessor;

// A plain placeholder until the panel is built: the framework's generic controls for every parameter.
class VelmarTwinAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VelmarTwinAudioProcessorEditor (VelmarTwinAudioProcessor&);
    ~VelmarTwinAudioProcessorEditor() override;

    void resized() override;

private:
    juce::GenericAudioProcessorEditor generic;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmarTwinAudioProcessorEditor)
};
