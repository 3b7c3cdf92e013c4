/*
 * Checks how PresetMenuModel turns a list of preset entries and the index of the current one into
 * menu sections, items, ticks and ids. Each test builds entries, constructs the model, then walks
 * sections() and each item's subItems. describe flattens one submenu level into text lines, Walk
 * recurses through deeper groups, and the last test maps every leaf id back through entryFor.
 * Expected lines carry the text, id, tick and disabled markers, so one comparison checks the whole
 * menu.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "presets/PresetMenuModel.h"

namespace
{
using velmar::PresetEntry;
using velmar::PresetMenuModel;

// Init, then factory presets in two categories that interleave, then two user presets.
std::vector<PresetEntry> sampleEntries (bool withUserPresets)
{
    // The Drums entries sit at indices 1 and 3 with Vocals between them, so the expectations show
    // whether a category's submenu gathers entries that are not adjacent.
    std::vector<PresetEntry> entries = {
        { "Init", "Utility", true, 0, {} },       { "Kick", "Drums", true, 1, {} },
        { "Lead Vox", "Vocals", true, 2, {} },    { "Snare", "Drums", true, 3, {} },
        { "Desk Level", "Utility", true, 4, {} },
    };
    if (withUserPresets)
    {
        entries.push_back ({ "bass", "User", false, -1, juce::File ("/presets/bass.vtwn") });
        // This user preset shares the factory name Init, so the tests can check that it gets its
        // own id (#7) and stays apart from factory Init (#1).
        entries.push_back ({ "Init", "User", false, -1, juce::File ("/presets/Init.vtwn") });
    }
    return entries;
}

// One line per item, submenu items indented: text, id, tick and whether it can be chosen.
std::vector<std::string> describe (const PresetMenuModel& model)
{
    std::vector<std::string> lines;
    // Leaves print as "text #id" and submenus as "> text" without an id; " *" marks a tick and "
    // (disabled)" marks an item that cannot be chosen.
    const auto add = [&lines] (const velmar::PresetMenuItem& item, const char* indent) {
        auto line =
            juce::String (indent) + (item.isSubmenu ? "> " + item.text : item.text + " #" + juce::String (item.id));
        if (item.ticked)
            line << " *";
        if (! item.enabled)
            line << " (disabled)";
        lines.push_back (line.toStdString());
    };

    for (const auto& section : model.sections())
    {
        lines.push_back ("[" + section.header.toStdString() + "]");
        for (const auto& item : section.items)
        {
            add (item, "");
            for (const auto& sub : item.subItems)
                add (sub, "  ");
        }
    }
    return lines;
}

// The label is built from UTF-8 bytes so it matches the model's save item character for character;
// 10001 is the id the model gives that item.
const std::string saveAs = juce::String (juce::CharPointer_UTF8 ("Save Preset As\xe2\x80\xa6 #10001")).toStdString();

TEST (PresetMenuModel, SectionsItemsAndTicksFollowTheEntriesAndTheCurrentOne)
{
    struct Case
    {
        const char* what;
        std::vector<PresetEntry> entries;
        int current;
        std::vector<std::string> expected;
    };
    // The ids in these expectations follow entry order, with entry i at #i + 1: bass (index 5) is
    // #6 and user Init (index 6) is #7. Delete appears only in the cases whose current entry is a
    // user preset, and in every case the untitled "[]" section holds the commands.
    const std::vector<Case> cases = {
        { "Init current, no user presets",
          sampleEntries (false),
          0,
          { "[FACTORY]", "Init #1 *", "> Drums", "  Kick #2", "  Snare #4", "> Vocals", "  Lead Vox #3", "> Utility",
            "  Desk Level #5", "[USER]", "No user presets yet #-1 (disabled)", "[]", saveAs,
            "Show Preset Folder #10003" } },
        { "a factory preset ticks itself and its category",
          sampleEntries (true),
          3,
          { "[FACTORY]", "Init #1", "> Drums *", "  Kick #2", "  Snare #4 *", "> Vocals", "  Lead Vox #3", "> Utility",
            "  Desk Level #5", "[USER]", "bass #6", "Init #7", "[]", saveAs, "Show Preset Folder #10003" } },
        { "a user preset named like a factory one is told apart and can be deleted",
          sampleEntries (true),
          6,
          { "[FACTORY]", "Init #1", "> Drums", "  Kick #2", "  Snare #4", "> Vocals", "  Lead Vox #3", "> Utility",
            "  Desk Level #5", "[USER]", "bass #6", "Init #7 *", "[]", saveAs, "Delete \"Init\" #10002",
            "Show Preset Folder #10003" } },
        { "a user preset that cannot be loaded is marked with the reason and stays choosable",
          [] {
              auto entries = sampleEntries (true);
              // entries[5] is the user preset bass; its problem is added to its label after two
              // spaces, yet the item stays enabled.
              entries[5].problem = "it is not readable XML";
              return entries;
          }(),
          0,
          { "[FACTORY]", "Init #1 *", "> Drums", "  Kick #2", "  Snare #4", "> Vocals", "  Lead Vox #3", "> Utility",
            "  Desk Level #5", "[USER]", "bass  [cannot be loaded: it is not readable XML] #6", "Init #7", "[]", saveAs,
            "Show Preset Folder #10003" } },
        { "nothing listed",
          {},
          0,
          { "[FACTORY]", "[USER]", "No user presets yet #-1 (disabled)", "[]", saveAs, "Show Preset Folder #10003" } },
        { "a name with a line break or a tab stays on its line",
          [] {
              auto entries = sampleEntries (false);
              // The line break, tab and control character are expected back as the escapes \n, \t
              // and \x1b, both in the item and in the Delete label.
              entries.push_back ({ "Two\nLines\tand\x1b", "User", false, -1, juce::File ("/presets/two.vtwn") });
              return entries;
          }(),
          5,
          { "[FACTORY]", "Init #1", "> Drums", "  Kick #2", "  Snare #4", "> Vocals", "  Lead Vox #3", "> Utility",
            "  Desk Level #5", "[USER]", "Two\\nLines\\tand\\x1b #6 *", "[]", saveAs,
            "Delete \"Two\\nLines\\tand\\x1b\" #10002", "Show Preset Folder #10003" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (describe (PresetMenuModel (c.entries, c.current)), c.expected);
    }

    // A folder that cannot be listed says why instead of "none yet".
    EXPECT_EQ (
        describe (PresetMenuModel (sampleEntries (false), 0, "it is a file, not a folder")),
        (std::vector<std::string> { "[FACTORY]", "Init #1 *", "> Drums", "  Kick #2", "  Snare #4", "> Vocals",
                                    "  Lead Vox #3", "> Utility", "  Desk Level #5", "[USER]",
                                    "The preset folder cannot be listed: it is a file, not a folder #-1 (disabled)",
                                    "[]", saveAs, "Show Preset Folder #10003" }));
}

// Thousands of user presets in one run of lines fill the screen with columns; grouped by their
// first letters they stay a few short menus deep, and each still answers for itself.
TEST (PresetMenuModel, ManyUserPresetsAreGroupedByTheirFirstLetters)
{
    // Entries 0 to 4 are factory presets. 30 Alpha, 30 Cab and 30 comp user presets follow at 5 to
    // 94, then _scratch at 95 and 123 at 96, 97 entries in all.
    auto entries = sampleEntries (false);
    const auto add = [&entries] (const juce::String& name) {
        entries.push_back ({ name, "User", false, -1, juce::File ("/presets/" + name + ".vtwn") });
    };
    for (int i = 1; i <= 30; ++i)
        add ("Alpha " + juce::String (i));
    for (int i = 1; i <= 30; ++i)
        add ("Cab " + juce::String (i));
    for (int i = 1; i <= 30; ++i)
        add ("comp " + juce::String (i));
    add ("_scratch");
    add ("123");
    // 97 - 3 = 94, the last of the comp presets.
    const int current = (int) entries.size() - 3; // "comp 30"

    struct Walk
    {
        // menus records every submenu as its path and item count, ids records every leaf's id in
        // visiting order, and tickedPath records the full path of the ticked leaf.
        std::vector<std::string> menus; // every submenu as "path (items)"
        std::vector<int> ids;
        std::string tickedPath;

        void visit (const std::vector<velmar::PresetMenuItem>& items, const std::string& path)
        {
            for (const auto& item : items)
            {
                if (! item.isSubmenu)
                {
                    ids.push_back (item.id);
                    if (item.ticked)
                        tickedPath = path + item.text.toStdString();
                    continue;
                }
                // Every submenu, at any depth, must stay within maxItemsPerMenu.
                EXPECT_LE (item.subItems.size(), (size_t) PresetMenuModel::maxItemsPerMenu) << path;
                const auto inner = path + item.text.toStdString() + " > ";
                menus.push_back (inner + "(" + std::to_string (item.subItems.size()) + ")");
                visit (item.subItems, inner);
            }
        }
    };

    const PresetMenuModel model (entries, current);
    Walk walk;
    walk.visit (model.sections()[1].items, "");

    // Cab and comp share the C group whatever their case, and the 60 C names come back split by
    // their first two letters into CA and CO. The 30 A names fit directly. _scratch lands under #,
    // and 123 lands under 1.
    EXPECT_EQ (
        walk.menus,
        (std::vector<std::string> { "A > (30)", "C > (2)", "C > CA > (30)", "C > CO > (30)", "# > (1)", "1 > (1)" }));
    EXPECT_EQ (walk.tickedPath, "C > CO > comp 30");
    std::vector<int> expectedIds;
    // Leaves must be visited in entry order, indices 5 to 96, each answering with its own idFor
    // id.
    for (int i = 5; i < (int) entries.size(); ++i)
        expectedIds.push_back (PresetMenuModel::idFor (i));
    EXPECT_EQ (walk.ids, expectedIds);
    // items[1] is the C group, so the top-level group that contains the current entry carries the
    // tick as well as the leaf.
    EXPECT_TRUE (model.sections()[1].items[1].ticked); // "C" holds the current entry
}

TEST (PresetMenuModel, EveryEntryAnswersWithItsOwnIdAndNothingElseNamesAnEntry)
{
    const auto entries = sampleEntries (true);
    // Current 6 is a user preset, so the Delete command appears and the sweep must also meet a
    // command that resolves to no entry.
    const PresetMenuModel model (entries, 6);

    std::vector<int> chosen;
    for (const auto& section : model.sections())
    {
        for (const auto& item : section.items)
        {
            // A top-level leaf is wrapped in a one-element vector so both shapes are walked alike;
            // only one submenu level is read, since the sample entries nest no deeper.
            std::vector<velmar::PresetMenuItem> leaves = item.isSubmenu ? item.subItems : std::vector { item };
            for (const auto& leaf : leaves)
            {
                SCOPED_TRACE (leaf.text);
                if (const auto index = model.entryFor (leaf.id))
                {
                    EXPECT_EQ (leaf.id, PresetMenuModel::idFor (*index));
                    EXPECT_EQ (entries[(size_t) *index].name, leaf.text);
                    chosen.push_back (*index);
                }
            }
        }
    }
    std::sort (chosen.begin(), chosen.end());
    EXPECT_EQ (chosen, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6 }));

    // 0 lies before the first id and 8 after the last (entry 6 is #7), so both must resolve to
    // nothing, as must the placeholder and command ids.
    for (const auto id : { 0, PresetMenuModel::noUserPresetsId, 8, (int) PresetMenuModel::saveAsCommand,
                           (int) PresetMenuModel::deleteCommand, (int) PresetMenuModel::showFolderCommand })
        EXPECT_FALSE (model.entryFor (id).has_value()) << id;
}
} // namespace
