/*
 * Keeps the ordered preset list: factory rows are built in the constructor, and user files are
 * appended after them on the first call to entries() or on refresh(). Each listing first cuts the
 * list back to the factory rows, so factory index i is always entry i. The current index survives
 * a re-listing by name and kind through selectFirst. The const accessors fill the mutable list, so
 * calling entries() can change what currentEntry() sees.
 */
#include "presets/PresetList.h"

#include <algorithm>

#include "presets/PresetNames.h"
#include "presets/UserPresetCatalogue.h"

namespace velmar
{
PresetList::PresetList (std::vector<FactoryPreset> factory, juce::File folder, juce::String extension)
    : factoryPresets (std::move (factory)), userFolder (std::move (folder)), fileExtension (std::move (extension))
{
    for (size_t i = 0; i < factoryPresets.size(); ++i)
        listed.push_back ({ factoryPresets[i].name, factoryPresets[i].category, true, (int) i, {}, {} });
}

juce::String PresetList::firstFactoryName() const
{
    return factoryPresets.empty() ? juce::String() : factoryPresets.front().name;
}

const std::vector<PresetEntry>& PresetList::entries() const
{
    if (! userFolderListed)
        listUserFolder();
    return listed;
}

const PresetEntry* PresetList::entryAt (int index) const
{
    // Factory rows lead the list from construction, so these indices are answered without listing
    // the folder.
    if (juce::isPositiveAndBelow (index, (int) factoryPresets.size()))
        return &listed[(size_t) index];
    const auto& all = entries();
    return juce::isPositiveAndBelow (index, (int) all.size()) ? &all[(size_t) index] : nullptr;
}

const PresetEntry* PresetList::currentEntry() const noexcept
{
    // Reads the list as it stands and does not list the folder; a user index only becomes current
    // after a listing, because select and a user selectFirst both go through entries().
    return juce::isPositiveAndBelow (current, (int) listed.size()) ? &listed[(size_t) current] : nullptr;
}

const juce::String& PresetList::folderProblem() const
{
    // Called only for its side effect: the folder's problem is known once the folder has been
    // listed.
    entries();
    return problemOfFolder;
}

void PresetList::select (int index)
{
    if (entryAt (index) != nullptr)
        current = index;
}

bool PresetList::selectFirst (const juce::String& name, bool isUser)
{
    // A factory name is looked up in the rows already held, so the folder is never listed for it.
    const auto& candidates = isUser ? entries() : listed;
    current = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // The isFactory != isUser test keeps the kind apart, so a user file named like a factory
        // preset never matches a factory request.
        if (candidates[i].isFactory != isUser && presetnames::same (candidates[i].name, name))
        {
            current = (int) i;
            return true;
        }
    }
    return false;
}

int PresetList::indexOfFile (const juce::File& file) const
{
    const auto& all = entries();
    for (size_t i = 0; i < all.size(); ++i)
        if (! all[i].isFactory && all[i].file.getFullPathName() == file.getFullPathName())
            return (int) i;
    return -1;
}

void PresetList::refresh()
{
    // The name and kind are kept rather than the index, because added or removed files shift user
    // indices; with no current entry, the first factory name is looked up.
    auto rememberedName = firstFactoryName();
    bool rememberedIsUser = false;
    if (const auto* entry = currentEntry())
    {
        rememberedName = entry->name;
        rememberedIsUser = ! entry->isFactory;
    }

    listUserFolder();
    selectFirst (rememberedName, rememberedIsUser);
}

void PresetList::listUserFolder() const
{
    // Drops the previous listing's user rows and keeps the factory rows in place.
    listed.resize (factoryPresets.size());

    // A file that cannot be loaded is still listed, with the reason, so that choosing it can say
    // why rather than the file being missing without a word.
    auto listing = userpresets::list (userFolder, fileExtension);
    for (auto& preset : listing.presets)
        listed.push_back ({ std::move (preset.name), "User", false, -1, preset.file, std::move (preset.problem) });

    problemOfFolder = std::move (listing.folderProblem);
    userFolderListed = true;
}

juce::Array<juce::File> PresetList::userFilesInOrder (const juce::File& folder, const juce::String& extension)
{
    if (! folder.isDirectory())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, false, "*" + extension);

    // Natural order reads the way people number takes ("Take 2" before "Take 10"); the exact file
    // name only breaks ties so the order never depends on the directory's.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        const auto order = a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension(), false);
        // The comparison ignores case, so names that differ only in case tie and are then ordered
        // by the exact file name.
        return order != 0 ? order < 0 : a.getFileName() < b.getFileName();
    });
    return files;
}
} // namespace velmar
