#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velmar
{
// The framework lays every string out left to right, one code point per glyph. Hebrew and Arabic
// read right to left, and Arabic letters change shape with their neighbours; this gives a single
// line the order and, where a face has them, the joined letter forms a reader expects, without a
// shaping engine.
namespace textfallback
{
// The text as one line shows it: Arabic letters joined (in the forms a face on the system has),
// right-to-left stretches reversed into display order.
juce::String displayForm (const juce::String& text, const juce::Font& preferred);
} // namespace textfallback
} // namespace velmar
