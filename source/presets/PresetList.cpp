#include "presets/PresetList.h"

#include <algorithm>

#include "presets/PresetFile.h"

namespace velmar
{
PresetList::PresetList (std::vector<FactoryPreset> factory, juce::File folder, juce::String extension)
    : factoryPresets (std::move (factory)), userFolder (std::move (folder)), fileExtension (std::move (extension))
{
    refresh();
}

juce::String PresetList::firstFactoryName() const
{
    return factoryPresets.empty() ? juce::String() : factoryPresets.front().name;
}

const PresetEntry* PresetList::currentEntry() const noexcept
{
    return juce::isPositiveAndBelow (current, (int) listed.size()) ? &listed[(size_t) current] : nullptr;
}

void PresetList::select (int index) noexcept
{
    if (juce::isPositiveAndBelow (index, (int) listed.size()))
        current = index;
}

bool PresetList::selectFirst (const juce::String& name, bool isUser) noexcept
{
    current = 0;
    for (size_t i = 0; i < listed.size(); ++i)
    {
        if (listed[i].name == name && listed[i].isFactory != isUser)
        {
            current = (int) i;
            return true;
        }
    }
    return false;
}

int PresetList::indexOfFile (const juce::File& file) const noexcept
{
    for (size_t i = 0; i < listed.size(); ++i)
        if (! listed[i].isFactory && listed[i].file.getFullPathName() == file.getFullPathName())
            return (int) i;
    return -1;
}

void PresetList::refresh()
{
    auto rememberedName = firstFactoryName();
    bool rememberedIsUser = false;
    if (const auto* entry = currentEntry())
    {
        rememberedName = entry->name;
        rememberedIsUser = ! entry->isFactory;
    }

    listed.clear();
    for (size_t i = 0; i < factoryPresets.size(); ++i)
        listed.push_back ({ factoryPresets[i].name, factoryPresets[i].category, true, (int) i, {} });

    // A file that cannot be loaded is still listed, with the reason, so that choosing it can say
    // why rather than the file being missing without a word.
    for (const auto& file : userFilesInOrder (userFolder, fileExtension))
    {
        auto preset = presetfile::read (file);
        auto name = file.getFileNameWithoutExtension();
        if (preset.xml != nullptr && preset.xml->hasAttribute ("name"))
            name = preset.xml->getStringAttribute ("name");

        listed.push_back ({ name, "User", false, -1, file, std::move (preset.problem) });
    }

    selectFirst (rememberedName, rememberedIsUser);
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
        return order != 0 ? order < 0 : a.getFileName() < b.getFileName();
    });
    return files;
}
} // namespace velmar
