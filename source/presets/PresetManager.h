#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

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
// something. Callers run one operation at a time, except for the selection a saved state names,
// which any thread may read.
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

    // A state restore is about to write every value: loads from another thread whose values the
    // message thread has not yet announced give way to it. Call before the restore writes.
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
    // A parameter a load moved, with the value the load gave it; no value once a restore has
    // written over it.
    struct Moved
    {
        juce::RangedAudioParameter* parameter;
        std::optional<float> loaded;
    };

    std::vector<juce::RangedAudioParameter*> managedParameters() const;
    juce::String firstFactoryName() const;
    void selectFirst (const juce::String& name, bool isUser);
    // Writes an entry's values; false, with nothing written, for a file that does not read.
    bool applyValues (const Entry& entry, std::vector<Moved>& moved);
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

    // The selection, and the parameters that loads from another thread moved and that the
    // message thread has yet to announce.
    mutable std::mutex crossThreadLock;
    std::optional<Selection> selection;
    std::vector<Moved> unannounced;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace velmar
