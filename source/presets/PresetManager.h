#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "model/ChannelGang.h"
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
//   time. Its values are written at once, so the next block already plays them, and nothing of
//   it is left queued for later: a restore or another load that follows finds nothing of it
//   still to land.
// - Tell the host: within the load, on its own thread, all values at once, never an edit per
//   parameter (a program is not the user moving 25 controls). A VST3 host that selects a program
//   has read every value again before its call returns (the framework patch in
//   cmake/juce-patches: the controller takes every value, and the host is asked to read them all
//   again). A load on the message thread tells it with updateHostDisplay and a program change,
//   which the patched wrapper turns into the same request. Nothing is sent to the host from the
//   message thread for a load on another thread: the host would queue it for later, when the
//   instance may be gone, or when a later restore has changed the values.
// - Tell the listeners (the panel, the parameter tree, an LV2 host's ports): within the load, the
//   value each parameter holds.
// - Restore (setStateInformation): any thread the host uses; the gang stands aside meanwhile.
// - Gang tick (the stereo link's mirroring): the message thread; loads and restores stand it
//   aside for their whole write.
// - The selection a saved state names: any thread may read it, without waiting for the message
//   thread.
class PresetManager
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

    // The preset a saved state names.
    struct Selection
    {
        juce::String name;
        bool isUser = false;
    };

    PresetManager (juce::AudioProcessorValueTreeState& state, std::vector<FactoryPreset> factory,
                   juce::String productName, juce::String extension, juce::StringArray excludedIds);

    // The linked controls that stand aside while a load writes its values; none by default.
    void setGang (ChannelGang* linkedControls) noexcept { gang = linkedControls; }

    void refresh();
    void load (int index);

    void saveUser (const juce::String& name);
    bool deleteUser (int index);
    void takeSnapshot();

    // Follows a state the host has just restored: re-lists, selects the preset the state named
    // and makes the restored values the new reference.
    void syncFromState (const std::optional<Selection>& restored);

    // The preset last loaded, saved or restored, as the next saved state must name it; nothing
    // for a fresh instance. Safe from any thread, and never waits for the message thread.
    std::optional<Selection> getSelection() const;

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
    void tellListeners (const Values& values);
    void markCurrent (const juce::String& name, bool isUser);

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

    // The selection a saved state names, which any thread may read.
    mutable std::mutex crossThreadLock;
    std::optional<Selection> selection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace velmar
