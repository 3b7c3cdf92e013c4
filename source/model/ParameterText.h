#pragma once

#include <juce_core/juce_core.h>

#include "model/ParameterTable.h"

// Display texts of the parameters. They ignore the host's maximum-length argument on purpose:
// every text is short and hosts truncate on their own.
namespace velmar::text
{
juce::String threshold (float dBu);
juce::String ratio (float knob);
juce::String attack (float ms);
juce::String release (float seconds);
juce::String output (float dB);
juce::String gate (float dBu);
juce::String gateRate (float seconds);
juce::String sidechainSource (bool external);

// The text of a value of the given kind.
juce::String format (params::Text kind, float value);
} // namespace velmar::text
