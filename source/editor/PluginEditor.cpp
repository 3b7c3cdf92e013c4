#include "editor/PluginEditor.h"

#include "core/PluginProcessor.h"

VelmarTwinAudioProcessorEditor::VelmarTwinAudioProcessorEditor (VelmarTwinAudioProcessor& p)
    : juce::AudioProcessorEditor (p), generic (p)
{
    addAndMakeVisible (generic);
    setSize (600, 500);
}

VelmarTwinAudioProcessorEditor::~VelmarTwinAudioProcessorEditor() = default;

void VelmarTwinAudioProcessorEditor::resized() { generic.setBounds (getLocalBounds()); }
