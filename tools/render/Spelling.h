#pragma once

#include <juce_core/juce_core.h>

namespace velmar::render
{
// The names in `names` that `typed` most likely misspells (a few letters dropped, added,
// swapped or changed, ignoring case): the closest one, or the two equally close ("threshold"
// for threshold_A and threshold_B); empty when none is close or more are equally close.
juce::StringArray closestNames (const juce::StringArray& names, const juce::String& typed);

// " (did you mean 'threshold_A'?)" for the closest names, else empty.
juce::String didYouMean (const juce::StringArray& names, const juce::String& typed);
} // namespace velmar::render
