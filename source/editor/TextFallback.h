#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmar
{
// Text a user typed (preset names above all) can be in any script, but the framework draws a
// string with a single typeface on Linux: characters the panel's face lacks come out as boxes.
// These helpers find, through fontconfig, a face on the system for each run of characters the
// preferred font cannot draw, and lay the text out with one font per run. Elsewhere the
// platform's own text engine already falls back, so they hand the preferred font back unchanged.
//
// Lookups are cached per character and face, so after the first paint of a name a repaint costs
// only the layout. Message thread only.
namespace textfallback
{
// Whether the preferred font's typeface has a glyph of its own for `c` (whitespace always counts).
bool hasGlyph (const juce::Font& preferred, juce::juce_wchar c);

// The font that draws `c` next to `preferred`: `preferred` itself when its typeface has the glyph
// (or no system face has it), else a system face that does, at the same height.
juce::Font fontFor (juce::juce_wchar c, const juce::Font& preferred);

// The text as one line shows it: Arabic letters joined (in the forms a face on the system has),
// right-to-left stretches reversed into display order.
juce::String displayForm (const juce::String& text, const juce::Font& preferred);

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

// A single face for the whole text, for places that take one font (a TextEditor): `preferred` when
// it draws every character, else the system face that covers the most of them, at the same height.
juce::Font fontForWholeText (const juce::String& text, const juce::Font& preferred);

// Keeps the editor's font on one that draws what is typed into it: the font it has now while that
// covers the text, a fallback face otherwise. Lives as long as the editor.
void followTypedScript (juce::TextEditor& editor);

// The family that fontconfig found for `c` (empty when the preferred face has it or nothing does),
// with the file it came from; for diagnostics and tests.
struct FallbackFace
{
    juce::String family, file;
};
FallbackFace fallbackFaceFor (juce::juce_wchar c, const juce::Font& preferred);
} // namespace textfallback
} // namespace velmar
