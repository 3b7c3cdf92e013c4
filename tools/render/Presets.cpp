#include "Presets.h"

#include "core/ParameterIds.h"
#include "core/XmlInput.h"
#include "hosting/PluginHost.h"

namespace velmar::render
{
namespace
{
struct UserPreset
{
    juce::String name;
    std::unique_ptr<juce::XmlElement> xml;
};

// Broken or foreign files in the folder are passed over, as the plug-in's own preset list does.
std::vector<UserPreset> readUserPresets()
{
    std::vector<UserPreset> presets;

    for (const auto& file : userPresetFolder().findChildFiles (juce::File::findFiles, false, "*.vtwn"))
    {
        auto xml = xml::parseFile (file);
        if (xml == nullptr || ! xml->hasTagName ("OrrowellPreset"))
            continue;

        auto name = xml->getStringAttribute ("name").trim();
        if (name.isEmpty())
            name = file.getFileNameWithoutExtension();

        presets.push_back ({ name, std::move (xml) });
    }

    std::sort (presets.begin(), presets.end(),
               [] (const auto& a, const auto& b) { return a.name.compareNatural (b.name) < 0; });
    return presets;
}

// An exact match wins; otherwise a match that ignores case, when only one name fits.
int findName (const juce::StringArray& names, const juce::String& wanted)
{
    if (const auto exact = names.indexOf (wanted, false); exact >= 0)
        return exact;

    int found = -1;
    for (int i = 0; i < names.size(); ++i)
        if (names[i].equalsIgnoreCase (wanted))
        {
            if (found >= 0)
                return -1;
            found = i;
        }
    return found;
}

// Kept out of preset loads by the plug-in itself: the power switch, the meter switches and the
// side-chain source belong to the session, not to a sound.
bool isPresetAgnostic (const juce::String& id)
{
    return id == ids::power || id == ids::scExternal || id.startsWith ("meterOut_");
}

juce::Result applyUserPreset (juce::AudioPluginInstance& plugin, const juce::XmlElement& xml)
{
    std::vector<const juce::XmlElement*> params;
    for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
        params.push_back (param);

    // Link first: with link on, the plug-in mirrors channel A onto B, and the preset's own link
    // value decides whether that should happen to the values that follow.
    std::stable_partition (params.begin(), params.end(),
                           [] (auto* p) { return p->getStringAttribute ("id") == ids::link; });

    for (auto* param : params)
    {
        const auto id = param->getStringAttribute ("id");
        if (id.isEmpty() || isPresetAgnostic (id) || ! param->hasAttribute ("value"))
            continue;

        if (hosting::findParameter (plugin, id) == nullptr)
            continue; // a parameter of another version; the plug-in skips it too

        if (auto applied = applyPlainValue (plugin, id, param->getStringAttribute ("value")); applied.failed())
            return applied;
    }

    return juce::Result::ok();
}
} // namespace

juce::File userPresetFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto configHome = xdg.startsWithChar ('/')
                                ? juce::File (xdg)
                                : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    return configHome.getChildFile ("Orrowell").getChildFile ("Velmar Twin").getChildFile ("Presets");
}

juce::Result applyPlainValue (juce::AudioPluginInstance& plugin, const juce::String& id, const juce::String& plainText)
{
    auto* parameter = hosting::findParameter (plugin, id);
    if (parameter == nullptr)
        return juce::Result::fail ("the loaded plug-in has no parameter '" + id + "'");

    parameter->setValueNotifyingHost (parameter->getValueForText (plainText));
    return juce::Result::ok();
}

juce::Result applyPreset (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    juce::StringArray factory;
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        factory.add (plugin.getProgramName (i));

    if (const auto program = findName (factory, name); program >= 0)
    {
        plugin.setCurrentProgram (program);
        return juce::Result::ok();
    }

    auto user = readUserPresets();
    juce::StringArray userNames;
    for (const auto& preset : user)
        userNames.add (preset.name);

    if (const auto index = findName (userNames, name); index >= 0)
        return applyUserPreset (plugin, *user[(size_t) index].xml);

    juce::String message = "no preset named '" + name + "'";
    if (factory.isEmpty() && userNames.isEmpty())
        return juce::Result::fail (message + "; the plug-in lists no factory presets and "
                                   + userPresetFolder().getFullPathName() + " holds no user presets");

    message << "; factory presets: " << (factory.isEmpty() ? juce::String ("none") : factory.joinIntoString (", "))
            << "; user presets: " << (userNames.isEmpty() ? juce::String ("none") : userNames.joinIntoString (", "));
    return juce::Result::fail (message);
}
} // namespace velmar::render
