#pragma once

#include <juce_core/juce_core.h>

#include <vector>

#include "model/ParameterTable.h"
#include "presets/FactoryPresets.h"

namespace velmar
{
// A preset's value for one parameter that presets set, in plain units and unclamped.
struct ResolvedValue
{
    params::Entry parameter;
    float plain;
};

// Every parameter a preset sets, in host order, with the preset's value, else the parameter's
// default. The one reading the plug-in's preset loading, the renderer and the LV2 preset list
// share, so a preset that leaves a control out means the same everywhere.
std::vector<ResolvedValue> resolvedValues (const FactoryPreset& preset);

// The same for a preset file, read by the preset file's rules (PresetFile.h).
std::vector<ResolvedValue> resolvedValues (const juce::XmlElement& presetFile);
} // namespace velmar
