#include "hosting/PluginHost.h"

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace velmar::hosting
{
PluginHost::PluginHost() = default;

std::unique_ptr<juce::AudioPluginInstance> PluginHost::load (const juce::File& bundle, double sampleRate,
                                                             int blockSize, juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName();
        return {};
    }

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        error = "no VST3 plug-in class in " + bundle.getFullPathName();
        return {};
    }

    description = *found.getFirst();
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    if (instance == nullptr && error.isEmpty())
        error = "the plug-in could not be instantiated";
    return instance;
}

juce::String vst3ParameterId (const juce::String& id)
{
    // The framework's VST3 client hashes each identifier and clears the sign bit, which some hosts
    // cannot take.
    const auto hash = (juce::uint32) id.hashCode() & 0x7fffffffu;
    return juce::String (hash);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    const auto wanted = vst3ParameterId (id);
    for (auto* parameter : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == wanted)
                return parameter;
    return nullptr;
}

void installLenientX11ErrorHandler()
{
#if JUCE_LINUX
    // Looked up at run time so that console hosts do not link libX11 themselves.
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
#endif
}
} // namespace velmar::hosting
