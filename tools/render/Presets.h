#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmar::render
{
// Where the plug-in keeps user presets (presetfile::userFolder): below $XDG_CONFIG_HOME when it
// is an absolute path, else below ~/.config.
juce::File userPresetFolder();

// Loads the preset called `name` into the hosted plug-in: one of its factory programs, else a
// user preset file found by its name or its file name (with or without the extension), else a
// preset file at `name` as a path from the working folder. A user preset is applied by the rule the
// plug-in's own loader follows: every parameter a preset manages takes the file's value, or its
// default when the file does not name it; the session switches (power, scExternal, meterOut_A/B)
// stay as they are. Values the plug-in would clamp or read as something else load as the
// plug-in loads them and add a line to `warnings`. When nothing matches, fails with the names
// there are; when the file asked for cannot be read, fails naming it.
juce::Result applyPreset (juce::AudioPluginInstance&, const juce::String& name, juce::StringArray& warnings);

// Factory programs and user presets, one per line, for --list-presets; the user presets in the
// plug-in's own order (PresetList), a file that cannot be loaded marked with the reason.
juce::String listPresets (juce::AudioPluginInstance&);

// Sets one parameter from its plain value, converted by the plug-in's own range.
juce::Result applyPlainValue (juce::AudioPluginInstance&, const juce::String& id, const juce::String& plainText);
} // namespace velmar::render
