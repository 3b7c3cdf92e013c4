/*
 * Checks two parts of the editor look-and-feel. The slider value bubble uses a bold font of height
 * 16 and sits above the knob. Once applyPanelColours has run, a child of a panel that uses the
 * look-and-feel finds the bubble, tooltip, menu header, alert and text-editor colours through its
 * parent. The panel lets go of the look-and-feel at the end of the test.
 */
#include <gtest/gtest.h>

#include "editor/EditorLookAndFeel.h"
#include "editor/Palette.h"

TEST (EditorLookAndFeel, ValueBubbleIsBoldSixteenAboveTheKnob)
{
    velmar::EditorLookAndFeel lnf;
    juce::Slider knob;
    const auto font = lnf.getSliderPopupFont (knob);
    EXPECT_FLOAT_EQ (font.getHeight(), 16.0f);
    EXPECT_TRUE (font.isBold());
    EXPECT_EQ (lnf.getSliderPopupPlacement (knob), juce::BubbleComponent::above);
}

TEST (EditorLookAndFeel, ChildrenOfThePanelInheritItsPopUpColours)
{
    velmar::EditorLookAndFeel lnf;
    velmar::applyPanelColours (lnf);
    juce::Component panel, child;
    panel.addChildComponent (child);
    panel.setLookAndFeel (&lnf);

    struct Case
    {
        int id;
        juce::uint32 argb;
    };
    const Case cases[] = {
        { juce::BubbleComponent::backgroundColourId, 0xee0d1116 },
        { juce::BubbleComponent::outlineColourId, 0xff36b7ff },
        { juce::TooltipWindow::backgroundColourId, 0xee0d1116 },
        { juce::TooltipWindow::textColourId, 0xffffffff },
        { juce::PopupMenu::headerTextColourId, velmar::accent.getARGB() },
        { juce::AlertWindow::outlineColourId, velmar::line.getARGB() },
        { juce::TextEditor::focusedOutlineColourId, velmar::accent.getARGB() },
    };
    // std::hex prints a failing colour ID in hexadecimal, so the report names the case that
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ (child.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;

    panel.setLookAndFeel (nullptr);
}
