#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/ChannelGang.h"
#include "presets/FactoryPresets.h"

namespace velmar
{
// The one list of presets the plug-in offers: the factory list, then the user's preset files.
// Applies entries to the processor's parameters, saves and deletes user files, and keeps a
// snapshot of the values at the last load so the preset bar can tell when the user has changed
// something.
//
// Who may do what, on which thread (the one statement of it; the processor's state code and the
// gang follow it):
// - Load (a program change, a preset chosen on the panel): any thread the host uses, one at a
//   time. Its values are written at once, so the next block already plays them. A load never
//   tells the host with an edit per parameter: a program is not the user moving 25 controls.
// - Tell the host: the thread the change came in on, all values at once, never an edit per
//   parameter. A VST3 host that selects a program hears of its values inside that same call (the
//   framework patch in cmake/juce-patches: the controller takes every value, and the host is
//   asked to read them all again). A load on the message thread tells it with updateHostDisplay
//   and a program change, which the patched wrapper turns into the same request.
// - Announce: the message thread only. After a load there, at once; after a load on another
//   thread, as soon as the message thread runs. It writes the load's values again (a VST3 host
//   may hand an older value back with a block in between), then tells the parameters' listeners
//   (the panel, the parameter tree, an LV2 host's ports) the load's values.
// - Restore (setStateInformation): any thread the host uses. It supersedes every load that has
//   not been announced yet: nothing queued by an earlier program change is written or passed on
//   after it. A load on the message thread supersedes earlier loads from other threads the same
//   way.
// - Gang tick (the stereo link's mirroring): the message thread; loads and restores stand it
//   aside for their whole write.
// - The selection a saved state names: any thread may read it, without waiting for the message
//   thread.
class PresetManager : private juce::AsyncUpdater
{
public:
    struct Entry
    {
        juce::String name;
        juce::String category;
        bool isFactory = false;
        int factoryIndex = -1;
        juce::File file;
    };

    using Snapshot = std::vector<std::pair<juce::String, float>>;

    // The preset a saved state names: "presetName" and "presetIsUser" on the state's root.
    struct Selection
    {
        juce::String name;
        bool isUser = false;
    };

    PresetManager (juce::AudioProcessorValueTreeState& state, std::vector<FactoryPreset> factory,
                   juce::String productName, juce::String extension, juce::StringArray excludedIds);
    ~PresetManager() override;

    // The linked controls that stand aside while a load writes its values; none by default.
    void setGang (ChannelGang* linkedControls) noexcept { gang = linkedControls; }

    void refresh();
    void load (int index);

    // A state restore is about to write every value: loads whose values the message thread has
    // not yet announced give way to it. Call before the restore writes.
    void supersedePendingLoads();

    void saveUser (const juce::String& name);
    bool deleteUser (int index);
    void takeSnapshot();

    // Follows a state the host has just restored: re-lists, selects the preset the state named
    // and makes the restored values the new reference.
    void syncFromState (const std::optional<Selection>& restored);

    // The preset last loaded, saved or restored, as the next saved state must name it; nothing
    // for a fresh instance. Safe from any thread, and never waits for the message thread.
    std::optional<Selection> getSelection() const;

    // A saved state's root carries the selection: written on the way out, taken off (so that
    // this manager stays its only home) on the way in.
    static void writeSelection (juce::ValueTree& root, const std::optional<Selection>& selection);
    static std::optional<Selection> takeSelectionFrom (juce::ValueTree& root);

    // True when a managed parameter has moved away from the snapshot.
    bool isModified() const;

    // Where saveUser puts a preset of this name (trimmed, made a legal file name, cut to 80
    // characters): always directly inside getFolder().
    juce::File fileForName (const juce::String& name) const;

    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    int getCurrent() const noexcept { return current; }
    const Snapshot& getSnapshot() const noexcept { return snapshot; }
    const std::vector<FactoryPreset>& getFactory() const noexcept { return factory; }
    const juce::String& getProductName() const noexcept { return productName; }
    const juce::File& getFolder() const noexcept { return folder; }

    static constexpr int maxFileStemLength = 80;

private:
    // A load's values: every managed parameter with the normalised value the load gives it.
    using Values = std::vector<std::pair<juce::RangedAudioParameter*, float>>;

    std::vector<juce::RangedAudioParameter*> managedParameters() const;
    juce::String firstFactoryName() const;
    void selectFirst (const juce::String& name, bool isUser);
    // An entry's values; nothing for a file that does not read.
    std::optional<Values> valuesOf (const Entry& entry) const;
    void tellListeners (const Values& values, juce::uint32 restoresBefore);
    void markCurrent (const juce::String& name, bool isUser);
    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState& state;
    ChannelGang* gang = nullptr;
    std::vector<FactoryPreset> factory;
    juce::String productName;
    juce::String extension;
    juce::StringArray excludedIds;
    std::vector<Entry> entries;
    int current = 0;
    juce::File folder;
    Snapshot snapshot;

    // The selection, and the values of the last load from another thread that the message
    // thread has yet to announce; restores count up, so an announcement under way notices one.
    mutable std::mutex crossThreadLock;
    std::optional<Selection> selection;
    Values unannounced;
    std::atomic<juce::uint32> restores { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace velmar
