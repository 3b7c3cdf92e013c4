#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// What the user preset folder holds, read once per process and file. Every instance of the
// plug-in in a host lists the same folder; a folder of thousands of presets read again by each of
// them would add seconds to a session's load. A file is read again only when its stamp (which
// file, its size, its times to the nanosecond: FileInput.h) has changed, or a save or delete of
// ours says it has, so an edit made on disk shows at the next listing.
namespace velmar::userpresets
{
struct Summary
{
    juce::File file;
    juce::String name; // the file's name attribute, else its file name without the extension
    juce::String problem; // why the file cannot be loaded, as presetfile::read says; empty when it can
};

struct Listing
{
    std::vector<Summary> presets; // in the order every tool lists them (PresetList::userFilesInOrder)
    juce::String folderProblem; // why the folder cannot be listed; empty when it can or is absent
};

// The folder's preset files, each summarised from the file as it is now. Safe from any thread.
Listing list (const juce::File& folder, const juce::String& extension);

// Makes the next listing read `file` again, whatever its size and time say.
void forget (const juce::File& file);
} // namespace velmar::userpresets
