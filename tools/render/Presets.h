#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmar::render
{
// Where the plug-in keeps user presets: $XDG_CONFIG_HOME (when set to an absolute path, else
// ~/.config) / Orrowell / Velmar Twin / Presets.
juce::File userPresetFolder();

// Loads the preset called `name` into the hosted plug-in: one of its factory programs, else a
// user preset file. When none matches, fails with the names there are.
juce::Result applyPreset (juce::AudioPluginInstance&, const juce::String& name);

// Sets one parameter from its plain value, converted by the plug-in's own range.
juce::Result applyPlainValue (juce::AudioPluginInstance&, const juce::String& id, const juce::String& plainText);
} // namespace velmar::render
