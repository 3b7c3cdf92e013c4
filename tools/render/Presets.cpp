#include "Presets.h"

#include "ParameterCatalogue.h"
#include "Spelling.h"
#include "model/ParameterIds.h"
#include "hosting/PluginHost.h"
#include "presets/PresetFile.h"
#include "presets/PresetList.h"
#include "presets/PresetNames.h"
#include "presets/PresetValues.h"
#include "input/FileInput.h"

namespace velmar::render
{
namespace
{
struct UserPreset
{
    juce::File file;
    juce::String name; // the name attribute, else the file name without extension
    std::unique_ptr<juce::XmlElement> xml;
    juce::String problem; // why it cannot be loaded; empty when it can
};

UserPreset readUserPreset (const juce::File& file)
{
    auto read = presetfile::read (file);
    UserPreset preset { file, file.getFileNameWithoutExtension(), std::move (read.xml), std::move (read.problem) };

    if (preset.problem.isEmpty())
        if (const auto name = preset.xml->getStringAttribute ("name").trim(); name.isNotEmpty())
            preset.name = name;

    return preset;
}

// Every preset file in the folder, readable or not, in the order the plug-in lists them: a broken
// one still answers to its file name, so that asking for it gets a reason instead of "no preset
// named ...".
std::vector<UserPreset> readUserPresets()
{
    std::vector<UserPreset> presets;
    for (const auto& file : PresetList::userFilesInOrder (userPresetFolder(), presetfile::extension))
        presets.push_back (readUserPreset (file));
    return presets;
}

// An exact match wins; otherwise a match that ignores case, when only one name fits. Names
// compare in one Unicode spelling, so "Café" typed finds one stored with a combining accent.
int findName (const juce::StringArray& names, const juce::String& wanted)
{
    for (int i = 0; i < names.size(); ++i)
        if (presetnames::same (names[i], wanted))
            return i;

    int found = -1;
    for (int i = 0; i < names.size(); ++i)
        if (presetnames::same (names[i], wanted, true))
        {
            if (found >= 0)
                return -1;
            found = i;
        }
    return found;
}

// "Punch.vtwn" and "Punch" name the same file: a name copied from a file manager or from
// --list-presets keeps its extension.
juce::String withoutPresetExtension (const juce::String& name)
{
    const juce::String extension (presetfile::extension);
    return name.endsWithIgnoreCase (extension) ? name.dropLastCharacters (extension.length()) : name;
}

// A name with a folder in it, or one ending in the preset extension, may be meant as a path.
bool looksLikePath (const juce::String& name)
{
    return name.containsChar ('/') || name.containsChar (juce::File::getSeparatorChar())
        || name.endsWithIgnoreCase (presetfile::extension);
}

// Kept out of preset loads by the plug-in itself: the power switch, the meter switches and the
// side-chain source belong to the session, not to a sound.
bool isPresetAgnostic (const ParameterInfo& info) { return ! info.spec->inPresets; }

// True for the plain decimal numbers --set accepts; the plug-in reads anything else by its
// leading digits.
bool isPlainNumber (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    if (trimmed.empty())
        return false;
    char* end = nullptr;
    const auto value = std::strtod (trimmed.c_str(), &end);
    return end == trimmed.c_str() + trimmed.size() && std::isfinite (value);
}

juce::Result applyUserPreset (juce::AudioPluginInstance& plugin, const UserPreset& preset, juce::StringArray& warnings)
{
    const auto& xml = *preset.xml;
    const auto where = "preset '" + preset.name + "' (" + preset.file.getFileName() + "): ";

    for (const auto& named : presetfile::namedValues (xml))
    {
        const auto* info = findParameterInfo (named.id);
        if (info == nullptr)
        {
            warnings.add (where + "ignores '" + named.id + "', which the plug-in does not have");
            continue;
        }
        if (isPresetAgnostic (*info))
        {
            warnings.add (where + "ignores " + named.id + ", which presets never change");
            continue;
        }

        const auto& range = info->range;
        if (! range.isSwitch && ! isPlainNumber (named.text))
            warnings.add (where + named.id + "=\"" + named.text + "\" is not a plain number; the plug-in reads it as "
                          + juce::String (named.plain));
        else if (! range.isSwitch && (named.plain < range.min || named.plain > range.max))
            warnings.add (where + named.id + "=" + named.text + " is outside " + describeRange (*info)
                          + "; the plug-in clamps it to "
                          + juce::String (juce::jlimit (range.min, range.max, named.plain)));
    }

    // Link first: with link on, the plug-in mirrors channel A onto B, and the preset's own link
    // value decides whether that should happen to the values that follow.
    auto values = resolvedValues (xml);
    std::stable_partition (values.begin(), values.end(),
                           [] (const ResolvedValue& value) { return value.parameter.id == ids::link; });

    for (const auto& [parameter, plain] : values)
    {
        const auto& range = parameter.spec->range;
        const auto clamped = juce::jlimit (range.min, range.max, plain);
        const auto text = range.isSwitch ? juce::String (clamped > 0.5f ? "1" : "0") : juce::String (clamped, 6);
        if (auto applied = applyPlainValue (plugin, juce::String (parameter.id), text); applied.failed())
            return applied;
    }

    return juce::Result::ok();
}
} // namespace

juce::File userPresetFolder() { return presetfile::userFolder(); }

juce::Result applyPlainValue (juce::AudioPluginInstance& plugin, const juce::String& id, const juce::String& plainText)
{
    auto* parameter = hosting::findParameter (plugin, id);
    if (parameter == nullptr)
        return juce::Result::fail ("the loaded plug-in has no parameter '" + id + "'");

    parameter->setValueNotifyingHost (parameter->getValueForText (plainText));
    return juce::Result::ok();
}

juce::Result applyPreset (juce::AudioPluginInstance& plugin, const juce::String& name, juce::StringArray& warnings)
{
    juce::StringArray factory;
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        factory.add (plugin.getProgramName (i));

    if (const auto program = findName (factory, name); program >= 0)
    {
        plugin.setCurrentProgram (program);
        return juce::Result::ok();
    }

    const auto user = readUserPresets();
    juce::StringArray userNames, fileNames;
    for (const auto& preset : user)
    {
        userNames.add (preset.name);
        fileNames.add (preset.file.getFileNameWithoutExtension());
    }

    const auto load = [&] (const UserPreset& preset) {
        if (preset.problem.isNotEmpty())
            return juce::Result::fail ("user preset file " + preset.file.getFullPathName() + " "
                                       + presetfile::cannotBeLoaded (preset.problem));
        return applyUserPreset (plugin, preset, warnings);
    };

    auto index = findName (userNames, name);
    if (index < 0)
        index = findName (fileNames, withoutPresetExtension (name));
    if (index < 0)
        index = findName (userNames, withoutPresetExtension (name));

    if (index >= 0)
        return load (user[(size_t) index]);

    // Then a preset file anywhere, by its path from the working folder.
    const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (name);
    if (path.existsAsFile())
        return load (readUserPreset (path));

    juce::StringArray loadable;
    for (const auto& preset : user)
        if (preset.problem.isEmpty())
            loadable.add (preset.name);

    auto everyName = factory;
    everyName.addArray (loadable);
    juce::String message = "no preset named '" + name + "'"
        + (looksLikePath (name) ? " and no preset file at " + path.getFullPathName() : juce::String())
        + didYouMean (everyName, withoutPresetExtension (name));

    const auto folderProblem = whyFolderCannotBeListed (userPresetFolder());
    if (factory.isEmpty() && loadable.isEmpty())
        return juce::Result::fail (message + "; the plug-in lists no factory presets and "
                                   + userPresetFolder().getFullPathName()
                                   + (folderProblem.isNotEmpty() ? " cannot be listed: " + folderProblem
                                                                 : juce::String (" holds no user presets")));

    message << "; factory presets: " << (factory.isEmpty() ? juce::String ("none") : factory.joinIntoString (", "))
            << "; user presets: "
            << (folderProblem.isNotEmpty() ? "the folder cannot be listed: " + folderProblem
                    : loadable.isEmpty()   ? juce::String ("none")
                                           : loadable.joinIntoString (", "));
    return juce::Result::fail (message);
}

juce::String listPresets (juce::AudioPluginInstance& plugin)
{
    juce::String text;
    text << "Factory presets:\n";
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        text << "  " << plugin.getProgramName (i) << "\n";

    text << "User presets (" << userPresetFolder().getFullPathName() << "):\n";
    const auto user = readUserPresets();
    if (const auto problem = whyFolderCannotBeListed (userPresetFolder()); problem.isNotEmpty())
        text << "  none: the folder cannot be listed: " << problem << "\n";
    else if (user.empty())
        text << "  none\n";

    // One line per preset, whatever characters its name or file name holds.
    for (const auto& preset : user)
    {
        text << "  " << presetnames::oneLine (preset.name);
        if (preset.name != preset.file.getFileNameWithoutExtension() || preset.problem.isNotEmpty())
            text << "  (" << presetnames::oneLine (preset.file.getFileName()) << ")";
        if (preset.problem.isNotEmpty())
            text << "  " << presetfile::cannotBeLoadedMark (preset.problem);
        text << "\n";
    }
    return text;
}
} // namespace velmar::render
