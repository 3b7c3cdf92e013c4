#include "presets/PresetMenuModel.h"

#include "presets/PresetFile.h"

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
    auto text = entry.name;
    if (entry.problem.isNotEmpty())
        text << "  " << presetfile::cannotBeLoadedMark (entry.problem);
    return { PresetMenuModel::idFor ((int) index), text, true, (int) index == current, false, {} };
}

// Factory entries after the first (Init, which stands on its own) sit in their category's submenu.
bool inCategory (const PresetEntry& entry) { return entry.isFactory && entry.factoryIndex >= 1; }
} // namespace

PresetMenuModel::PresetMenuModel (const std::vector<PresetEntry>& entries, int current)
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
    for (size_t i = 0; i < entries.size(); ++i)
        if (! entries[i].isFactory)
            user.items.push_back (itemFor (entries, i, current));

    if (user.items.empty())
        user.items.push_back ({ noUserPresetsId, "No user presets yet", false, false, false, {} });

    PresetMenuSection commands;
    commands.items.push_back ({ saveAsCommand, saveAsText, true, false, false, {} });
    if (currentEntry != nullptr && ! currentEntry->isFactory)
        commands.items.push_back ({ deleteCommand, "Delete \"" + currentEntry->name + "\"", true, false, false, {} });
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
