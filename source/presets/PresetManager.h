#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "link/ChannelGang.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetApplier.h"
#include "presets/PresetList.h"

namespace velmar
{
// The presets as the processor owns them: the one list the plug-in offers (PresetList), loads
// through the applier (PresetApplier.h states which thread may do what), saves and deletes of
// user files, the selection a saved state names, and a snapshot of the values at the last load so
// the preset bar can tell when the user has changed something.
class PresetManager
{
public:
    using Entry = PresetEntry;
    using Snapshot = std::vector<std::pair<juce::String, float>>;

    // The preset a saved state names.
    struct Selection
    {
        juce::String name;
        bool isUser = false;
    };

    PresetManager (juce::AudioProcessorValueTreeState& state, std::vector<FactoryPreset> factory,
                   juce::String productName, juce::String extension, juce::StringArray excludedIds);

    // The linked controls that stand aside while a load writes its values; none by default.
    void setGang (ChannelGang* linkedControls) noexcept { applier.setGang (linkedControls); }

    // Lists the user folder again now (PresetList::refresh).
    void refresh();

    // Loads entry `index`; false, with nothing changed, for an index out of range or a file that
    // cannot be loaded.
    bool load (int index);

    // Saves the managed values as the user preset `name` (trimmed, in the composed Unicode
    // spelling), replacing the user preset of that name or the file the name maps to without
    // asking (the panel asks first: presetASaveWouldReplace), and makes it current. On failure
    // nothing changes and the result says why ("a preset needs a name", "the preset folder ...
    // cannot be created: ...", "... cannot be written: ...").
    juce::Result saveUser (const juce::String& name);

    // The user preset a save under `name` would replace: the one of that name, else the one in
    // the file the name maps to; null when the save would add a preset.
    const Entry* presetASaveWouldReplace (const juce::String& name) const;

    // `name` itself when a save under it replaces nothing, else the first of "name 2",
    // "name 3", ... that replaces nothing.
    juce::String unusedNameLike (const juce::String& name) const;

    bool deleteUser (int index);
    void takeSnapshot();

    // Follows a state the host has just restored: selects the preset the state named (listing
    // the user folder again when that is a user preset). That preset's own values are the reference the restored ones are compared with, so
    // a state saved with a value moved off the preset still shows as modified; when the state
    // names no preset that is still listed and readable, the restored values are the reference.
    void syncFromState (const std::optional<Selection>& restored);

    // The preset last loaded, saved or restored, as the next saved state must name it; nothing
    // for a fresh instance. Safe from any thread, and never waits for the message thread.
    std::optional<Selection> getSelection() const;

    // True when a managed parameter has moved away from the snapshot.
    bool isModified() const;

    // Where saveUser puts a new preset of this name (trimmed, composed, made a legal file name,
    // cut to 80 characters): always directly inside getFolder().
    juce::File fileForName (const juce::String& name) const;

    const PresetList& getList() const noexcept { return list; }
    // Every entry; the first call lists the user folder (PresetList).
    const std::vector<Entry>& getEntries() const { return list.entries(); }
    int getCurrent() const noexcept { return list.currentIndex(); }
    // The current entry, or null when nothing is listed.
    const Entry* currentEntry() const noexcept { return list.currentEntry(); }
    const Snapshot& getSnapshot() const noexcept { return snapshot; }
    const std::vector<FactoryPreset>& getFactory() const noexcept { return list.factory(); }
    const juce::String& getProductName() const noexcept { return productName; }
    const juce::File& getFolder() const noexcept { return list.folder(); }

    static constexpr int maxFileStemLength = 80;

private:
    void markCurrent (const juce::String& name, bool isUser);

    juce::AudioProcessorValueTreeState& state;
    PresetApplier applier;
    juce::String productName;
    PresetList list;
    Snapshot snapshot;

    // The selection a saved state names, which any thread may read.
    mutable std::mutex crossThreadLock;
    std::optional<Selection> selection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace velmar
