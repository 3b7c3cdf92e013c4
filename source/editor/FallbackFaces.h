#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velmar
{
// Which face draws a character: the preferred font's own when it has the glyph, else a face on
// the system that fontconfig finds for it (Linux; elsewhere the platform's text engine already
// falls back, so the preferred font is handed back unchanged). Lookups are cached per character
// and face, so after the first paint of a name a repaint asks nothing. Message thread only.
namespace textfallback
{
// Control characters and whitespace: nothing to draw, so any face will do.
bool needsNoGlyph (juce::juce_wchar c);

// Whether the preferred font's typeface has a glyph of its own for `c` (whitespace always counts).
bool hasGlyph (const juce::Font& preferred, juce::juce_wchar c);

// The font that draws `c` next to `preferred`: `preferred` itself when its typeface has the glyph
// (or no system face has it), else a system face that does, at the same height.
juce::Font fontFor (juce::juce_wchar c, const juce::Font& preferred);

// A single face for the whole text, for places that take one font (a TextEditor): `preferred` when
// it draws every character, else the system face that covers the most of them, at the same height.
juce::Font fontForWholeText (const juce::String& text, const juce::Font& preferred);

// The family that fontconfig found for `c` (empty when the preferred face has it or nothing does),
// with the file it came from; for diagnostics and tests.
struct FallbackFace
{
    juce::String family, file;
};
FallbackFace fallbackFaceFor (juce::juce_wchar c, const juce::Font& preferred);
} // namespace textfallback
} // namespace velmar
