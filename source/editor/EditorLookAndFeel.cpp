/*
 * Overrides parts of the V4 look-and-feel for the panel's pop-ups: the knobs' value bubble gets a
 * fixed bold font and sits above the knob, and menu items are drawn and measured through
 * textfallback, so a preset name in a script the menu's font lacks shows real glyphs. Drawing and
 * measuring both cap the font at 1/1.3 of the item height, so the width reserved for a name
 * matches the width it is drawn at. applyPanelColours is separate and only sets colour ids on
 * whichever look-and-feel the caller passes, so it works on this class or any other.
 */
#include "editor/EditorLookAndFeel.h"

#include "editor/JuceCompat.h"
#include "editor/Palette.h"
#include "editor/TextFallback.h"

namespace velmar
{
EditorLookAndFeel::~EditorLookAndFeel() = default;

juce::Font EditorLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    // A fixed bold 16-unit font for every knob's bubble, whatever font the slider itself uses.
    return juce::Font (juce::FontOptions (juce::String(), 16.0f, juce::Font::bold));
}

int EditorLookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    // Above, so the bubble never hides the gain-reduction LEDs under the knobs.
    return juce::BubbleComponent::above;
}

// The framework's V4 menu item (separator, highlight, tick, submenu arrow, shortcut), with the
// item's text laid out run by run so that a name in another script shows its own glyphs.
void EditorLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Puts the one-pixel line at the vertical middle: for a height of 11 it removes 5.5 - 0.5
        // = 5 rows, so the line is row 5, the middle of rows 0 to 10.
        r.removeFromTop (juce::roundToInt (((float) r.getHeight() * 0.5f) - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // A colour given by the caller for this item wins over the menu's text colour.
    const auto colour = textColour == nullptr ? findColour (juce::PopupMenu::textColourId) : *textColour;
    auto r = area.reduced (1);

    // Only an active item shows the highlight; a highlighted inactive item is drawn like any
    // inactive one, at half alpha.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side inset is at most 5 pixels and shrinks for narrow items: a 60-pixel item gets 3.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Leaves 30% headroom: an item area 28 high, reduced by 1 on each side to 26, allows a font up
    // to 20.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    // The icon column is reserved even with no icon or tick, so every name in the menu starts at
    // the same x.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // The tick is fitted into the icon column narrowed by a fifth of its width on each side,
        // keeping its proportions.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
    }

    if (hasSubMenu)
    {
        // The arrow is sized from the menu font's ascent, not the capped font, so it stays the
        // same in short rows.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        // Taking the arrow's width off the right keeps the name and shortcut from running under
        // the arrow.
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, halfH - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, halfH);
        arrow.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    textfallback::drawLine (g, text, font, r.toFloat(), juce::Justification::centredLeft,
                            juce::Font::getDefaultMinimumHorizontalScaleFactor());

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // The shortcut is drawn with the plain menu font, not through textfallback, at three
        // quarters of the name's height and 95% width, in the colour already set for the item.
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

// As the framework's V4, but measured with the faces the item is drawn in: a fallback face's
// glyphs are seldom as wide as the missing-glyph boxes the menu's font would measure.
void EditorLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                   int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A separator asks for a tenth of the standard height: 30 gives 3; with no standard height
        // it asks for 10.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();
    // The same cap as drawing uses, so the measured text width is that of the font the item is
    // drawn in.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.3f);
    // Twice the item height is added to the text width as room for the icon column, gaps and
    // arrow: text 80 wide at height 21 gives 122.
    idealWidth = juce::roundToInt (textfallback::lineWidth (text, font)) + idealHeight * 2;
}

void applyPanelColours (juce::LookAndFeel& lnf)
{
    const juce::Colour panelDark { 0xee0d1116 };
    const juce::Colour menuText { 0xffe6ebef };

    lnf.setColour (juce::BubbleComponent::backgroundColourId, panelDark);
    lnf.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff36b7ff));
    lnf.setColour (juce::TooltipWindow::backgroundColourId, panelDark);
    lnf.setColour (juce::TooltipWindow::textColourId, juce::Colours::white);
    lnf.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xf2141b22));
    lnf.setColour (juce::PopupMenu::textColourId, menuText);
    lnf.setColour (juce::PopupMenu::headerTextColourId, accent);
    lnf.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff2b3b4b));
    lnf.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    lnf.setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff17202a));
    lnf.setColour (juce::AlertWindow::textColourId, menuText);
    lnf.setColour (juce::AlertWindow::outlineColourId, line);
    lnf.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0b1015));
    lnf.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    lnf.setColour (juce::TextEditor::outlineColourId, line);
    lnf.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    lnf.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222d38));
    lnf.setColour (juce::TextButton::textColourOffId, menuText);
}
} // namespace velmar
