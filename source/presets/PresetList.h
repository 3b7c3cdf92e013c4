#pragma once

#include <juce_core/juce_core.h>

#include <vector>

#include "presets/FactoryPresets.h"

namespace velmar
{
// One preset as a list offers it: a row of the factory table, or a user's preset file.
struct PresetEntry
{
    juce::String name;
    juce::String category;
    bool isFactory = false;
    int factoryIndex = -1;
    juce::File file;
    juce::String problem; // why the file cannot be loaded, as presetfile::read says; empty when it can
};

// The presets in the order every tool lists them: the factory list, then the preset files of the
// user folder in natural order of their file names. It also holds which entry is current, and
// keeps that entry (by name and kind) across a re-listing. Framework-light (files and strings
// only), so a tool without the plug-in's parameters lists the user presets exactly alike.
//
// The user folder is listed when something first needs its entries (the menu, a user preset
// chosen or restored), not when an instance is made: a host loading a session makes many
// instances, and most never show their list. Until then only the factory entries are held, and
// the current entry is one of them.
class PresetList
{
public:
    PresetList (std::vector<FactoryPreset> factory, juce::File folder, juce::String extension);

    // Lists the folder again now; the current entry stays current where it is still listed, else
    // the first factory entry becomes current.
    void refresh();

    // Every entry, the user folder's included (listing it now if it has not been).
    const std::vector<PresetEntry>& entries() const;

    // Entry `index`, or null for an index out of range; a factory entry never lists the folder.
    const PresetEntry* entryAt (int index) const;

    // The current entry, or null when the list is empty.
    const PresetEntry* currentEntry() const noexcept;
    int currentIndex() const noexcept { return current; }

    // Why the user folder could not be listed at its last listing ("it is a file, not a folder");
    // empty when it could, or when it does not exist.
    const juce::String& folderProblem() const;

    // Makes entry `index` current; an index out of range is ignored.
    void select (int index);

    // Makes the first entry of this name and kind current and returns true; else makes the first
    // entry current and returns false. Names compare in one Unicode spelling (PresetNames.h).
    bool selectFirst (const juce::String& name, bool isUser);

    // The entry listing `file`, or -1.
    int indexOfFile (const juce::File& file) const;

    // The preset files of `folder`, in the order every tool lists them: natural order of their
    // file names.
    static juce::Array<juce::File> userFilesInOrder (const juce::File& folder, const juce::String& extension);

    // The name a fresh instance shows: the first factory entry's.
    juce::String firstFactoryName() const;

    const std::vector<FactoryPreset>& factory() const noexcept { return factoryPresets; }
    const juce::File& folder() const noexcept { return userFolder; }
    const juce::String& extension() const noexcept { return fileExtension; }

private:
    void listUserFolder() const;

    std::vector<FactoryPreset> factoryPresets;
    juce::File userFolder;
    juce::String fileExtension;

    // Filled on first need by the const accessors, which is why they are mutable.
    mutable std::vector<PresetEntry> listed;
    mutable bool userFolderListed = false;
    mutable juce::String problemOfFolder;
    int current = 0;
};
} // namespace velmar
