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
class PresetList
{
public:
    PresetList (std::vector<FactoryPreset> factory, juce::File folder, juce::String extension);

    // Lists the factory and the folder again; the current entry stays current where it is still
    // listed, else the first factory entry becomes current.
    void refresh();

    const std::vector<PresetEntry>& entries() const noexcept { return listed; }

    // The current entry, or null when the list is empty.
    const PresetEntry* currentEntry() const noexcept;
    int currentIndex() const noexcept { return current; }

    // Makes entry `index` current; an index out of range is ignored.
    void select (int index) noexcept;

    // Makes the first entry of this name and kind current and returns true; else makes the first
    // entry current and returns false.
    bool selectFirst (const juce::String& name, bool isUser) noexcept;

    // The entry listing `file`, or -1.
    int indexOfFile (const juce::File& file) const noexcept;

    // The preset files of `folder`, in the order every tool lists them: natural order of their
    // file names.
    static juce::Array<juce::File> userFilesInOrder (const juce::File& folder, const juce::String& extension);

    // The name a fresh instance shows: the first factory entry's.
    juce::String firstFactoryName() const;

    const std::vector<FactoryPreset>& factory() const noexcept { return factoryPresets; }
    const juce::File& folder() const noexcept { return userFolder; }
    const juce::String& extension() const noexcept { return fileExtension; }

private:
    std::vector<FactoryPreset> factoryPresets;
    juce::File userFolder;
    juce::String fileExtension;
    std::vector<PresetEntry> listed;
    int current = 0;
};
} // namespace velmar
