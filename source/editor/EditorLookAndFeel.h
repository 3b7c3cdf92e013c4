#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmar
{
// The editor's look-and-feel: the framework's V4 scheme, with the knobs' value bubble set in bold
// above the knob, and menu items (preset names a user typed among them) drawn with a fallback face
// for characters the menu's font lacks. The editor exposes it as VelmarTwinAudioProcessorEditor::LookAndFeel.
class EditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    EditorLookAndFeel() = default;
    ~EditorLookAndFeel() override;

    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorLookAndFeel)
};

// The eighteen colours of the panel's pop-ups, menus and dialogs, in the order the editor sets
// them: value bubble, tooltip, popup menu, alert window, text editor, text button.
void applyPanelColours (juce::LookAndFeel& lookAndFeel);
} // namespace velmar
