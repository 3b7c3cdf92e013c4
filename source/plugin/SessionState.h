#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

#include "presets/PresetManager.h"

namespace velmar
{
// Everything the host's saved state carries on its root besides the parameter values: the preset
// it names ("presetName", "presetIsUser") and the editor's scale ("uiScale"). States come back
// from hosts, older releases and hand edits, so reading one starts by cleaning it.
namespace session
{
// Writes the selection onto a state on its way out; none removes a stale one.
void writeSelection (juce::ValueTree& root, const std::optional<PresetManager::Selection>& selection);

// Takes the selection off a restored state, so the preset manager stays its only home.
std::optional<PresetManager::Selection> takeSelection (juce::ValueTree& root);

// The editor's scale in the live state, which the host saves with the rest; as stored, so the
// editor judges what it can use.
juce::var scale (const juce::ValueTree& liveState);
void setScale (juce::ValueTree& liveState, double scale);

// What outside XML must lose before the parameter tree takes it: a value given twice keeps its
// first, and a value that is not a number is dropped so the parameter falls back to its default.
void clean (juce::XmlElement& restored);
} // namespace session
} // namespace velmar
