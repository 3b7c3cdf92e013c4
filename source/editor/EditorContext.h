#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

#include "model/MeterFeed.h"
#include "presets/PresetManager.h"

namespace velmar
{
// What the panel works with, handed over by the plug-in: the parameters, the presets, the values
// the audio thread publishes for the meters, and the scale the host's saved state keeps for the
// window (read as it opens, written as it is resized).
struct EditorContext
{
    juce::AudioProcessorValueTreeState& parameters;
    velmar::PresetManager& presets;
    const MeterFeed& meters;
    std::function<juce::var()> storedScale;
    std::function<void (double)> storeScale;
};
} // namespace velmar
