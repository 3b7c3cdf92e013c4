#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmar
{
// A faceplate push button or rocker: shows one of two pictures, each exactly the size of the
// button, and sinks one pixel under a dark film while held down.
class ImageToggle : public juce::ToggleButton
{
public:
    // The pictures are owned by the editor and must outlive the button.
    ImageToggle (const juce::Image* on, const juce::Image* off);
    ~ImageToggle() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void mouseDown (const juce::MouseEvent&) override;

    // As the knobs: a ring only for focus reached with Tab, never for one that came with a click.
    bool showsFocusRing() const noexcept { return focusFromKeyboard && hasKeyboardFocus (false); }

private:
    const juce::Image* onImage;
    const juce::Image* offImage;
    bool focusFromKeyboard = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageToggle)
};
} // namespace velmar
