#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/FallbackFaces.h"
#include "editor/RightToLeft.h"

namespace velmar
{
// Text a user typed (preset names above all) can be in any script, but the framework draws a
// string with a single typeface on Linux: characters the panel's face lacks come out as boxes.
// These helpers lay a line out with one font per run of characters, each run in a face that
// draws it (FallbackFaces.h), in the order and letter forms a reader expects (RightToLeft.h).
// Message thread only.
namespace textfallback
{
// The text's runs, each with the font that draws it (see fontFor); whitespace joins the run it
// sits in, so a space between two ideographs does not split them into two faces.
juce::AttributedString runsOf (const juce::String& text, const juce::Font& preferred, juce::Colour colour);

// One line of the text in display form, laid out from x = 0 on the baseline y = 0, with
// fallback faces.
juce::GlyphArrangement arrangeLine (const juce::String& text, const juce::Font& preferred);

// The width the line takes when drawn with drawLine.
float lineWidth (const juce::String& text, const juce::Font& preferred);

// Draws one line of user text within `area` in the graphics context's colour, placed by
// `justification`. Too long a line is first squeezed horizontally down to
// `minimumHorizontalScale` (1 = never) and then cut short with an ellipsis.
void drawLine (juce::Graphics& g, const juce::String& text, const juce::Font& preferred, juce::Rectangle<float> area,
               juce::Justification justification, float minimumHorizontalScale = 1.0f);

// Keeps the editor's font on one that draws what is typed into it: the font it has now while that
// covers the text, a fallback face otherwise. Lives as long as the editor.
void followTypedScript (juce::TextEditor& editor);
} // namespace textfallback
} // namespace velmar
