#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace velmar::hosting
{
// Loads a VST3 bundle the way a DAW does: scan the module's factory, then instantiate its first
// class through the framework's VST3 hosting. Must be used on the message thread.
class PluginHost
{
public:
    PluginHost();

    // Returns null and fills `error` when the bundle is missing or holds no loadable plug-in.
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize,
                                                     juce::String& error);

    const juce::PluginDescription& lastDescription() const { return description; }

private:
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

// The numeric identifier a VST3 host sees for a parameter the plug-in registered as `id`.
juce::String vst3ParameterId (const juce::String& id);

// Finds a hosted parameter by the identifier the plug-in gave it.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance&, const juce::String& id);

// Xlib ends the process on the first protocol error unless a handler is installed; hosted editors
// under a virtual display trigger harmless ones (unknown atoms), so hosts install a lenient one.
void installLenientX11ErrorHandler();
} // namespace velmar::hosting
