#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmar
{
// The editor's look-and-feel: the framework's V4 scheme, with the knobs' value bubble set in bold
// above the knob. The editor exposes it as VelmarTwinAudioProcessorEditor::LookAndFeel.
class EditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    EditorLookAndFeel() = default;
    ~EditorLookAndFeel() override;

    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorLookAndFeel)
};

// The eighteen colours of the panel's pop-ups, menus and dialogs, in the order the editor sets
// them: value bubble, tooltip, popup menu, alert window, text editor, text button.
void applyPanelColours (juce::LookAndFeel& lookAndFeel);
} // namespace velmar
