#include "presets/PresetMenuModel.h"

#include "presets/PresetFile.h"
#include "presets/PresetNames.h"

#include <algorithm>

namespace velmar
{
namespace
{
const juce::String saveAsText { juce::CharPointer_UTF8 ("Save Preset As\xe2\x80\xa6") };

// A preset that cannot be loaded stays choosable, so that choosing it can say why, and carries
// the mark the renderer's listing gives it.
PresetMenuItem itemFor (const std::vector<PresetEntry>& entries, size_t index, int current)
{
    const auto& entry = entries[index];
    auto text = presetnames::oneLine (entry.name);
    if (entry.problem.isNotEmpty())
        text << "  " << presetfile::cannotBeLoadedMark (entry.problem);
    return { PresetMenuModel::idFor ((int) index), text, true, (int) index == current, false, {} };
}

// The grouping key of a name: its first `length` characters, letters in upper case, composed; at
// the first level a name that does not start with a letter or digit files under "#".
juce::String groupKey (const juce::String& name, int length)
{
    const auto spelled = presetnames::composed (name.trimStart());
    if (length == 1 && ! juce::CharacterFunctions::isLetterOrDigit (spelled[0]))
        return "#";
    return spelled.substring (0, length).toUpperCase();
}

// The user entries `indices` as items: as they are when few enough, else one submenu per group of
// names sharing their first `keyLength` characters. A group that cannot be told apart by a
// longer key (every name the same up to its end) is shown as it is, however long.
std::vector<PresetMenuItem> userItems (const std::vector<PresetEntry>& entries, const std::vector<size_t>& indices,
                                       int current, int keyLength)
{
    std::vector<PresetMenuItem> items;
    const auto lengthOf = [&] (size_t i) { return presetnames::composed (entries[i].name.trimStart()).length(); };
    const bool distinguishable =
        std::any_of (indices.begin(), indices.end(), [&] (size_t i) { return lengthOf (i) >= keyLength; });

    if ((int) indices.size() <= PresetMenuModel::maxItemsPerMenu || ! distinguishable)
    {
        for (const auto i : indices)
            items.push_back (itemFor (entries, i, current));
        return items;
    }

    // Groups in the order of their first entry, which is the list's own order.
    juce::StringArray keys;
    std::vector<std::vector<size_t>> groups;
    for (const auto i : indices)
    {
        const auto key = groupKey (entries[i].name, keyLength);
        auto at = keys.indexOf (key);
        if (at < 0)
        {
            keys.add (key);
            groups.emplace_back();
            at = keys.size() - 1;
        }
        groups[(size_t) at].push_back (i);
    }

    // A level whose names all share the key would only add a submenu of one submenu.
    if (groups.size() == 1)
        return userItems (entries, indices, current, keyLength + 1);

    for (size_t g = 0; g < groups.size(); ++g)
    {
        const auto& members = groups[g];
        PresetMenuItem sub { 0, presetnames::oneLine (keys[(int) g]), true, false, true, {} };
        sub.subItems = userItems (entries, members, current, keyLength + 1);
        sub.ticked = std::find (members.begin(), members.end(), (size_t) current) != members.end();
        items.push_back (std::move (sub));
    }
    return items;
}

// Factory entries after the first (Init, which stands on its own) sit in their category's submenu.
bool inCategory (const PresetEntry& entry) { return entry.isFactory && entry.factoryIndex >= 1; }
} // namespace

PresetMenuModel::PresetMenuModel (const std::vector<PresetEntry>& entries, int current,
                                  const juce::String& folderProblem)
    : numEntries ((int) entries.size())
{
    const auto* currentEntry = juce::isPositiveAndBelow (current, numEntries) ? &entries[(size_t) current] : nullptr;

    PresetMenuSection factory { "FACTORY", {} };
    if (! entries.empty())
        factory.items.push_back (itemFor (entries, 0, current));

    // Submenus follow the factory list: the order in which categories first appear is the order
    // a user reads them in.
    juce::StringArray categories;
    for (const auto& entry : entries)
        if (inCategory (entry))
            categories.addIfNotAlreadyThere (entry.category);

    for (const auto& category : categories)
    {
        PresetMenuItem sub { 0, category, true, false, true, {} };
        for (size_t i = 0; i < entries.size(); ++i)
            if (inCategory (entries[i]) && entries[i].category == category)
                sub.subItems.push_back (itemFor (entries, i, current));

        sub.ticked = currentEntry != nullptr && inCategory (*currentEntry) && currentEntry->category == category;
        factory.items.push_back (std::move (sub));
    }

    PresetMenuSection user { "USER", {} };
    std::vector<size_t> userIndices;
    for (size_t i = 0; i < entries.size(); ++i)
        if (! entries[i].isFactory)
            userIndices.push_back (i);
    user.items = userItems (entries, userIndices, current, 1);

    if (folderProblem.isNotEmpty())
        user.items.push_back (
            { noUserPresetsId, "The preset folder cannot be listed: " + folderProblem, false, false, false, {} });
    else if (user.items.empty())
        user.items.push_back ({ noUserPresetsId, "No user presets yet", false, false, false, {} });

    PresetMenuSection commands;
    commands.items.push_back ({ saveAsCommand, saveAsText, true, false, false, {} });
    if (currentEntry != nullptr && ! currentEntry->isFactory)
        commands.items.push_back (
            { deleteCommand, "Delete \"" + presetnames::oneLine (currentEntry->name) + "\"", true, false, false, {} });
    commands.items.push_back ({ showFolderCommand, "Show Preset Folder", true, false, false, {} });

    built = { std::move (factory), std::move (user), std::move (commands) };
}

std::optional<int> PresetMenuModel::entryFor (int id) const noexcept
{
    if (juce::isPositiveAndBelow (id - 1, numEntries))
        return id - 1;
    return std::nullopt;
}
} // namespace velmar
