#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmar::render
{
// A saved state, read and recognised before the plug-in loads. Three kinds are accepted:
// - what a host built on the framework stores for a hosted VST3 plug-in (its "VST3PluginState"
//   envelope), which goes to the hosted instance unchanged;
// - the plug-in's own state blob (the framework's binary envelope around the "VelmarTwin" tree,
//   or that tree as plain XML), which a VST3 host hands to the plug-in's component;
// - a .vstpreset file.
class SavedState
{
public:
    juce::Result read (const juce::File&);

    juce::Result applyTo (juce::AudioPluginInstance&) const;

private:
    juce::File file;
    juce::MemoryBlock data;
    bool isVstPreset = false;
};

// The plain value of each parameter as the plug-in itself saves it, by identifier; empty when its
// state cannot be read. A host's own view of the values can lag behind: after a program change
// requested by the host, the framework's VST3 client does not report the values the program set.
std::map<juce::String, juce::String> readSavedParameterValues (juce::AudioPluginInstance&);
} // namespace velmar::render
