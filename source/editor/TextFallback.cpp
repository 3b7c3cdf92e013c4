/*
 * Splits user text into runs that each carry the font fontFor picks for them, lays those runs side
 * by side on one baseline, and measures or draws the result. arrangeLine first converts the text
 * to display form and then groups it with runsOf. lineWidth and drawLine both build on
 * arrangeLine, so the width measured is the width drawn before any squeezing. followTypedScript
 * allocates a ScriptFollower that keeps an editor's font matched to its text and frees itself when
 * the editor is deleted.
 */
#include "editor/TextFallback.h"

#include <algorithm>

namespace velmar::textfallback
{
juce::AttributedString runsOf (const juce::String& text, const juce::Font& preferred, juce::Colour colour)
{
    juce::AttributedString runs;
    runs.setWordWrap (juce::AttributedString::none);

    juce::String run;
    juce::Font runFont = preferred;
    // Stays false until the first character that needs a glyph, so leading characters needing none
    // take that character's font: "  日" becomes one run in the face of 日. Text holding only such
    // characters ends up in one run with `preferred`.
    bool runHasFace = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (needsNoGlyph (c))
        {
            run += c;
            continue;
        }

        const auto f = fontFor (c, preferred);
        // A run closes only when the font changes; characters needing no glyph never close one.
        if (runHasFace && f != runFont)
        {
            runs.append (run, runFont, colour);
            run.clear();
        }

        run += c;
        runFont = f;
        runHasFace = true;
    }

    // Empty text gives an AttributedString with no attributes, and so no glyphs later.
    if (run.isNotEmpty())
        runs.append (run, runFont, colour);

    return runs;
}

juce::GlyphArrangement arrangeLine (const juce::String& text, const juce::Font& preferred)
{
    const auto runs = runsOf (displayForm (text, preferred), preferred, juce::Colours::black);
    juce::GlyphArrangement glyphs;
    float x = 0.0f;

    for (int i = 0; i < runs.getNumAttributes(); ++i)
    {
        const auto& attribute = runs.getAttribute (i);
        const auto before = glyphs.getNumGlyphs();
        glyphs.addLineOfText (attribute.font,
                              runs.getText().substring (attribute.range.getStart(), attribute.range.getEnd()), x, 0.0f);
        // x advances only when the run added glyphs, so a run adding none leaves the next one
        // where it would have started.
        if (glyphs.getNumGlyphs() > before)
            x = glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getRight();
    }

    return glyphs;
}

float lineWidth (const juce::String& text, const juce::Font& preferred)
{
    auto glyphs = arrangeLine (text, preferred);
    return glyphs.getNumGlyphs() > 0 ? glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getRight() : 0.0f;
}

void drawLine (juce::Graphics& g, const juce::String& text, const juce::Font& preferred, juce::Rectangle<float> area,
               juce::Justification justification, float minimumHorizontalScale)
{
    auto glyphs = arrangeLine (text, preferred);
    auto n = glyphs.getNumGlyphs();
    if (n == 0 || area.getWidth() <= 0.0f)
        return;

    // Re-read on every call, because stretching and removing glyphs both move the last glyph's
    // right edge.
    const auto right = [&glyphs] { return glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getRight(); };

    if (right() > area.getWidth() && minimumHorizontalScale < 1.0f)
        glyphs.stretchRangeOfGlyphs (0, n, std::max (minimumHorizontalScale, area.getWidth() / right()));

    if (right() > area.getWidth())
    {
        // Drop characters from the end until three dots fit after them.
        const auto dotFont = fontFor ('.', preferred);
        juce::GlyphArrangement dots;
        dots.addLineOfText (dotFont, "...", 0.0f, 0.0f);
        const auto dotsWidth = dots.getBoundingBox (0, -1, false).getRight();

        // If not even one glyph fits beside the dots, every glyph goes and the dots start at 0.
        while (glyphs.getNumGlyphs() > 0 && right() + dotsWidth > area.getWidth())
            glyphs.removeRangeOfGlyphs (glyphs.getNumGlyphs() - 1, 1);

        const auto x = glyphs.getNumGlyphs() > 0 ? right() : 0.0f;
        glyphs.addLineOfText (dotFont, "...", x, 0.0f);
        // Refreshed so that justification also moves the appended dots.
        n = glyphs.getNumGlyphs();
    }

    glyphs.justifyGlyphs (0, n, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification);
    glyphs.draw (g);
}

namespace
{
// Owned by the editor it watches: it deletes itself with it.
class ScriptFollower final : private juce::TextEditor::Listener, private juce::ComponentListener
{
public:
    explicit ScriptFollower (juce::TextEditor& e) : editor (e), preferred (e.getFont())
    {
        editor.addListener (this);
        editor.addComponentListener (this);
        update();
    }

private:
    void textEditorTextChanged (juce::TextEditor&) override { update(); }

    // By now the editor's own members, its listener list among them, are gone; only the
    // component part is left to unregister from.
    void componentBeingDeleted (juce::Component&) override
    {
        editor.removeComponentListener (this);
        // Safe only because nothing touches a member after this point.
        delete this;
    }

    void update()
    {
        const auto wanted = fontForWholeText (editor.getText(), preferred);
        // The comparison skips reapplying a font that is already set; passing true also sets the
        // font for text typed later.
        if (wanted != editor.getFont())
            editor.applyFontToAllText (wanted, true);
    }

    juce::TextEditor& editor;
    // Captured once, so a fallback face applied later never becomes the starting point for the
    // next choice.
    const juce::Font preferred;
};
} // namespace

void followTypedScript (juce::TextEditor& editor) { new ScriptFollower (editor); }
} // namespace velmar::textfallback
