#include "hosting/PluginHost.h"

#if JUCE_LINUX
#include <dlfcn.h>
#endif

namespace velmar::hosting
{
PluginHost::PluginHost() = default;
PluginHost::~PluginHost() = default;

juce::String lv2PluginUri (const juce::File& bundle)
{
    // The subject written right before "a lv2:Plugin", in the "<uri>" form every manifest uses.
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    const auto typeAt = manifest.indexOf ("a lv2:Plugin");
    if (typeAt < 0)
        return {};
    const auto close = manifest.substring (0, typeAt).lastIndexOfChar ('>');
    const auto open = manifest.substring (0, close).lastIndexOfChar ('<');
    return close > open && open >= 0 ? manifest.substring (open + 1, close) : juce::String();
}

juce::String lv2ParameterId (const juce::String& id)
{
    // The framework's LV2 hosting names each control port's parameter after the port's symbol,
    // which is the parameter's identifier, marked with its own "sym:" prefix.
    return "sym:" + id;
}

bool PluginHost::describeLv2 (const juce::File& bundle, juce::String& error)
{
    const auto uri = lv2PluginUri (bundle);
    if (uri.isEmpty())
    {
        error = "no LV2 plug-in declared in " + bundle.getChildFile ("manifest.ttl").getFullPathName();
        return false;
    }

    if (lv2 == nullptr)
    {
        lv2 = std::make_unique<juce::LV2PluginFormat>();
        // It has read these already.
        const auto standard = lv2->getDefaultLocationsToSearch();
        for (int i = 0; i < standard.getNumPaths(); ++i)
            lv2Folders.add (standard[i].getFullPathName());
    }

    // The LV2 hosting keeps the first bundle it meets for a URI and starts with the standard
    // folders, so an installed copy there would silently stand in for the bundle asked for.
    const auto standard = lv2->getDefaultLocationsToSearch();
    for (int i = 0; i < standard.getNumPaths(); ++i)
        for (const auto& other : standard[i].findChildFiles (juce::File::findDirectories, false, "*.lv2"))
            if (other != bundle && lv2PluginUri (other) == uri)
            {
                error = "another copy of " + uri + " at " + other.getFullPathName() + " would be loaded instead of "
                    + bundle.getFullPathName();
                return false;
            }

    // Reading a folder twice makes lilv reload, and warn about, every bundle in it.
    const auto folder = bundle.getParentDirectory().getFullPathName();
    if (! lv2Folders.contains (folder))
    {
        lv2->searchPathsForPlugins (juce::FileSearchPath (folder), false, false);
        lv2Folders.add (folder);
    }
    juce::OwnedArray<juce::PluginDescription> found;
    lv2->findAllTypesForFile (found, uri);
    if (found.isEmpty())
    {
        error = "the LV2 host could not read " + uri + " from " + bundle.getFullPathName();
        return false;
    }
    description = *found.getFirst();
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::load (const juce::File& bundle, double sampleRate, int blockSize,
                                                             juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName();
        return {};
    }

    if (bundle.hasFileExtension ("lv2"))
    {
        if (! describeLv2 (bundle, error))
            return {};
        auto instance = lv2->createInstanceFromDescription (description, sampleRate, blockSize, error);
        if (instance == nullptr && error.isEmpty())
            error = "the plug-in could not be instantiated";
        return instance;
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
    const auto& description = plugin.getPluginDescription();
    const auto wanted = description.pluginFormatName == "LV2" ? lv2ParameterId (id) : vst3ParameterId (id);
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
