#include "presets/UserPresetCatalogue.h"

#include <map>
#include <mutex>

#include "input/FileInput.h"
#include "presets/PresetFile.h"
#include "presets/PresetList.h"

namespace velmar::userpresets
{
namespace
{
struct Known
{
    FileStamp stamp;
    juce::String name, problem;
};

struct Catalogue
{
    std::mutex lock;
    // Per folder, per file path: what the file held when it had this size and time. Only files
    // still in their folder are kept, so the memory follows the folders' contents.
    std::map<juce::String, std::map<juce::String, Known>> folders;
};

Catalogue& catalogue()
{
    static Catalogue shared;
    return shared;
}

Known readSummary (const juce::File& file, const FileStamp& stamp)
{
    auto preset = presetfile::read (file);
    Known known { stamp, file.getFileNameWithoutExtension(), std::move (preset.problem) };
    if (preset.xml != nullptr && preset.xml->hasAttribute ("name"))
        known.name = preset.xml->getStringAttribute ("name");
    return known;
}
} // namespace

Listing list (const juce::File& folder, const juce::String& extension)
{
    Listing listing;
    listing.folderProblem = whyFolderCannotBeListed (folder);

    // Read outside the lock: another instance may be listing the same folder meanwhile, and at
    // worst both read a file that changed.
    std::map<juce::String, Known> known;
    {
        auto& shared = catalogue();
        const std::lock_guard<std::mutex> guard (shared.lock);
        known = shared.folders[folder.getFullPathName()];
    }

    std::map<juce::String, Known> now;
    for (const auto& file : PresetList::userFilesInOrder (folder, extension))
    {
        const auto path = file.getFullPathName();
        const auto stamp = stampOf (file);
        const auto found = known.find (path);
        auto summary = found != known.end() && found->second.stamp == stamp ? found->second : readSummary (file, stamp);
        listing.presets.push_back ({ file, summary.name, summary.problem });
        now.emplace (path, std::move (summary));
    }

    auto& shared = catalogue();
    const std::lock_guard<std::mutex> guard (shared.lock);
    shared.folders[folder.getFullPathName()] = std::move (now);
    return listing;
}

void forget (const juce::File& file)
{
    auto& shared = catalogue();
    const std::lock_guard<std::mutex> guard (shared.lock);
    if (auto folder = shared.folders.find (file.getParentDirectory().getFullPathName()); folder != shared.folders.end())
        folder->second.erase (file.getFullPathName());
}
} // namespace velmar::userpresets
