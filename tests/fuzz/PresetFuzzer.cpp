// Users copy preset files into their folder by hand, from other machines and other versions,
// and rename them. A folder of arbitrary files must list in the documented order, every file
// must load to legal values (or change nothing when it is no preset), and whatever a load gave
// must save and load back unchanged.
//
// Input: NUL-separated pairs of file name and file content, up to four files.

#include "PluginFixture.h"
#include "presets/PresetFile.h"

namespace velmar::fuzz
{
namespace
{
const juce::StringArray sessionSwitches { "power", "meterOut_A", "meterOut_B", "scExternal" };

void writeFolder (const juce::File& folder, const std::vector<juce::MemoryBlock>& parts)
{
    folder.deleteRecursively();
    folder.createDirectory();
    for (size_t i = 0; i + 1 < parts.size() && i < 8; i += 2)
    {
        const auto name = juce::File::createLegalFileName (parts[i].toString());
        if (name.isNotEmpty() && name != "." && name != "..")
            folder.getChildFile (name).replaceWithData (parts[i + 1].getData(), parts[i + 1].getSize());
    }
}

// True when a load of this file is meant to apply anything.
bool isPreset (const juce::File& file) { return presetfile::read (file).problem.isEmpty(); }

void checkListing (const velmar::PresetManager& manager)
{
    const auto& entries = manager.getEntries();
    const auto& factory = manager.getFactory();
    if (entries.size() < factory.size())
        fail ("the list lost factory entries");

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        if (i < factory.size() && (! e.isFactory || e.factoryIndex != (int) i || e.name != factory[i].name))
            fail ("factory entry " + juce::String ((int) i) + " is out of place");
        if (i >= factory.size()
            && (e.isFactory || ! e.file.existsAsFile() || e.file.getParentDirectory() != manager.getFolder()))
            fail ("user entry " + juce::String ((int) i) + " does not name a file in the folder");
        if (i > factory.size()
            && entries[i - 1].file.getFileNameWithoutExtension().compareNatural (e.file.getFileNameWithoutExtension(),
                                                                                 false)
                > 0)
            fail ("user entries are out of natural order: '" + entries[i - 1].file.getFileName() + "' before '"
                  + e.file.getFileName() + "'");
    }
}
} // namespace

int presetFolder (const uint8_t* data, size_t size)
{
    static PluginFixture fixture;
    auto& processor = *fixture.processor;
    auto& manager = processor.getPresetManager();

    fixture.reset();
    writeFolder (fixture.presetFolder(), splitAtNul (data, size));
    manager.refresh();
    checkListing (manager);

    const auto factoryCount = (int) manager.getFactory().size();
    for (int i = factoryCount; i < (int) manager.getEntries().size(); ++i)
    {
        const auto entry = manager.getEntries()[(size_t) i];
        const auto before = fixture.values();
        const auto currentBefore = manager.getCurrent();
        manager.load (i);
        fixture.checkValues ("loading '" + entry.file.getFileName() + "'");

        for (size_t p = 0; p < fixture.params.size(); ++p)
            if (sessionSwitches.contains (fixture.params[p]->getParameterID()) && fixture.values()[p] != before[p])
                fail ("a preset load changed " + fixture.params[p]->getParameterID());

        if (! isPreset (entry.file))
        {
            if (fixture.values() != before || manager.getCurrent() != currentBefore)
                fail ("'" + entry.file.getFileName() + "' is no preset, yet loading it changed something");
            continue;
        }

        if (manager.getCurrent() != i || manager.isModified())
            fail ("after loading '" + entry.file.getFileName() + "' it is not the current, unmodified preset");

        // Saved under its own name and loaded back, a preset must sound the same.
        const auto loaded = fixture.values();
        manager.saveUser (entry.name);
        if (entry.name.trim().isEmpty())
            continue;
        const auto saved = manager.getCurrent();
        manager.load (0);
        manager.load (saved);
        if (const auto difference = fixture.firstDifference (fixture.values(), loaded); difference.isNotEmpty())
            fail ("'" + entry.name + "' saved and loaded back differs: " + difference);
        checkListing (manager);
    }
    return 0;
}
} // namespace velmar::fuzz

#if VELMAR_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return velmar::fuzz::presetFolder (data, size);
}
#endif
