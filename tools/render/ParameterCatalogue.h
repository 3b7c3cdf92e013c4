#pragma once

#include "RenderOptions.h"
#include "core/ParameterRanges.h"

namespace velmar::render
{
struct ParameterInfo
{
    juce::String id;
    ranges::Range range;
    juce::String unit;
    juce::String meaning;
};

// Every parameter the plug-in registers, in its host order (channel A, channel B, globals).
const std::vector<ParameterInfo>& parameterCatalogue();

const ParameterInfo* findParameterInfo (const juce::String& id);

// "threshold_A, ratio_A, ... scExternal", for error messages.
juce::String validIdentifierList();
juce::StringArray parameterIds();

// "-40 to 20 dBu", "on or off"; and the default as --set takes it: "-10", "on".
juce::String describeRange (const ParameterInfo&);
juce::String describeDefault (const ParameterInfo&);

// One line per parameter (channel A and B together) with its range, unit, default and meaning.
juce::String parameterTable();

// Checks a `--set` against the parameter's range before anything is loaded. On success
// `plainText` holds the plain value as the plug-in's own text-to-value conversion reads it.
juce::Result checkSetting (const ParameterSetting&, juce::String& plainText);
} // namespace velmar::render
