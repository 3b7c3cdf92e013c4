#include "editor/EditorLookAndFeel.h"

#include "editor/JuceCompat.h"
#include "editor/Palette.h"

namespace velmar
{
EditorLookAndFeel::~EditorLookAndFeel() = default;

juce::Font EditorLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return juce::Font (juce::FontOptions (juce::String(), 16.0f, juce::Font::bold));
}

int EditorLookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    // Above, so the bubble never hides the gain-reduction LEDs under the knobs.
    return juce::BubbleComponent::above;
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
