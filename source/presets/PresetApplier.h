#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "link/ChannelGang.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetList.h"

namespace velmar
{
// Applies a preset's values to the processor's parameters and tells the host and the listeners.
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
class PresetApplier
{
public:
    // A load's values: every managed parameter with the normalised value the load gives it.
    using Values = std::vector<std::pair<juce::RangedAudioParameter*, float>>;

    // Every parameter of the processor but those in `excludedIds` (the session's switches) is
    // managed: a load sets it, a save writes it.
    PresetApplier (juce::AudioProcessorValueTreeState& state, juce::StringArray excludedIds);

    // The linked controls that stand aside while a load writes its values; none by default.
    void setGang (ChannelGang* linkedControls) noexcept { gang = linkedControls; }

    std::vector<juce::RangedAudioParameter*> managedParameters() const;

    // An entry's values: a factory row from `factory`, or the entry's file read by the preset
    // file's rules; parameters the preset does not name take their defaults. Nothing for a file
    // that does not read as a preset.
    std::optional<Values> valuesOf (const PresetEntry& entry, const std::vector<FactoryPreset>& factory) const;

    // Writes the values that move and tells the host and the listeners of them, by the rule above.
    // `selectLoaded` runs once the values are written and before anyone is told: the host asks
    // for the current program as it hears of the values.
    void apply (const Values& values, const std::function<void()>& selectLoaded);

private:
    juce::AudioProcessorValueTreeState& state;
    juce::StringArray excludedIds;
    ChannelGang* gang = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetApplier)
};
} // namespace velmar
