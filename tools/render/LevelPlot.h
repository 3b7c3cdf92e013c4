#pragma once

#include "LevelReport.h"

#include <juce_graphics/juce_graphics.h>

namespace velmar::render
{
// A picture of one render for the eye: per channel, input and output level over time and, under
// them, the gain reduction and where the gate held the output down, with labelled time and dB
// axes, in the colours of the plug-in's panel. Drawn with the framework's software renderer into
// an image; no window or display is involved. Needs a report that kept its history.
juce::Image drawLevelPlot (const LevelReport&, const juce::String& title);

// Draws it and writes it as PNG through a temporary file, so a failure leaves no partial picture.
juce::Result writeLevelPlot (const LevelReport&, const juce::String& title, const juce::File& png);
} // namespace velmar::render
