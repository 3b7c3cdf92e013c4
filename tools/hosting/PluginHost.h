#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace velmar::hosting
{
// Loads a plug-in bundle the way a DAW does: a ".vst3" bundle through the framework's VST3 hosting
// (scan the module's factory, instantiate its first class), a ".lv2" bundle through its LV2
// hosting (read the bundle's manifest, instantiate the plug-in it names). Must be used on the
// message thread.
class PluginHost
{
public:
    PluginHost();
    ~PluginHost();

    // Returns null and fills `error` when the bundle is missing or holds no loadable plug-in.
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, double sampleRate, int blockSize,
                                                     juce::String& error);

    const juce::PluginDescription& lastDescription() const { return description; }

private:
    bool describeLv2 (const juce::File& bundle, juce::String& error);

    juce::VST3PluginFormat format;
    // Made on first use: the LV2 hosting reads the whole system's LV2 folders when it starts.
    std::unique_ptr<juce::LV2PluginFormat> lv2;
    juce::StringArray lv2Folders;
    juce::PluginDescription description;
};

// The numeric identifier a VST3 host sees for a parameter the plug-in registered as `id`.
juce::String vst3ParameterId (const juce::String& id);

// The identifier the framework's LV2 hosting gives it: its control port's symbol, which is `id`.
juce::String lv2ParameterId (const juce::String& id);

// The URI of the plug-in that an LV2 bundle's manifest declares; empty if there is none.
juce::String lv2PluginUri (const juce::File& bundle);

// Finds a hosted parameter by the identifier the plug-in gave it, in either format.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance&, const juce::String& id);

// Xlib ends the process on the first protocol error unless a handler is installed; hosted editors
// under a virtual display trigger harmless ones (unknown atoms), so hosts install a lenient one.
void installLenientX11ErrorHandler();
} // namespace velmar::hosting
