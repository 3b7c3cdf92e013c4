#pragma once

#include <juce_core/juce_core.h>

#include "model/ParameterTable.h"

// Display texts of the parameters, by their rows' formats, units and labels. They ignore the
// host's maximum-length argument on purpose: every text is short and hosts truncate on their own.
namespace velmar::text
{
// The text of a plain value of the parameter in `spec`'s row.
juce::String format (const params::Spec& spec, float value);

// The same for each control by name.
juce::String threshold (float dBu);
juce::String ratio (float knob);
juce::String attack (float ms);
juce::String release (float seconds);
juce::String output (float dB);
juce::String gate (float dBu);
juce::String gateRate (float seconds);
juce::String sidechainSource (bool external);
} // namespace velmar::text
