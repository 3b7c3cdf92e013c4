#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

#include "presets/PresetList.h"

namespace velmar
{
// One line of the preset menu: an item that answers with `id` when chosen, or a submenu of items.
struct PresetMenuItem
{
    int id = 0; // 0 for a submenu, whose items answer for it
    juce::String text;
    bool enabled = true;
    bool ticked = false; // a submenu is ticked when it holds the current entry
    bool isSubmenu = false;
    std::vector<PresetMenuItem> subItems;
};

// A run of lines; sections after the first follow a separator.
struct PresetMenuSection
{
    juce::String header; // empty for a section without one
    std::vector<PresetMenuItem> items;
};

// The preset menu as data, built from the listed entries and the current one alone: FACTORY (the
// first entry, then a submenu per category in the order categories first appear), USER (the user
// presets, or a disabled line saying there are none or why the folder cannot be listed; one that
// cannot be loaded is marked with the reason), then the commands. Entry i answers with i + 1; the
// commands answer with ids no list reaches. Names show on one line each (PresetNames.h).
//
// More user presets than fit a screen's column go into submenus by their first letter ("A",
// "B", ..., "#" for names that start with anything else), a crowded letter into submenus by the
// first two letters, and so on, so a folder of thousands stays a few short menus deep.
class PresetMenuModel
{
public:
    enum Command
    {
        saveAsCommand = 10001,
        deleteCommand = 10002,
        showFolderCommand = 10003
    };

    // The id of the disabled line an empty USER section shows.
    static constexpr int noUserPresetsId = -1;

    // `folderProblem` is why the user folder could not be listed (PresetList::folderProblem).
    PresetMenuModel (const std::vector<PresetEntry>& entries, int current, const juce::String& folderProblem = {});

    // The most user presets shown as one run of lines; more are grouped into submenus.
    static constexpr int maxItemsPerMenu = 40;

    const std::vector<PresetMenuSection>& sections() const noexcept { return built; }

    static constexpr int idFor (int entryIndex) noexcept { return entryIndex + 1; }

    // The entry an answer chooses; nothing for a command or an id that names no entry.
    std::optional<int> entryFor (int id) const noexcept;

private:
    std::vector<PresetMenuSection> built;
    int numEntries = 0;
};
} // namespace velmar
