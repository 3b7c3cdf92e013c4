/*
 * A toggle button drawn as one of two images centred in its bounds: the on image when toggled,
 * else the off one. While pressed, the image drops one pixel and a dark overlay covers the button.
 * A focus ring is drawn when showsFocusRing() reports it; focusGained, focusLost and mouseDown
 * keep focusFromKeyboard so that only focus reached by Tab shows the ring.
 */
#include "editor/ImageToggle.h"

#include <utility>

namespace velmar
{
ImageToggle::ImageToggle (const juce::Image* on, const juce::Image* off) : onImage (on), offImage (off)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ImageToggle::~ImageToggle() = default;

void ImageToggle::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto* image = getToggleState() ? onImage : offImage;
    const auto press = down ? 1 : 0;

    g.setOpacity (1.0f);
    // A null or invalid image leaves only the press overlay and focus ring; a 30-wide image in a
    // 40-wide button is drawn at x 5.
    if (image != nullptr && image->isValid())
        g.drawImageAt (*image, (getWidth() - image->getWidth()) / 2, (getHeight() - image->getHeight()) / 2 + press);

    if (down)
    {
        g.setColour (juce::Colours::black.withAlpha (0.18f));
        // jmax keeps the overlay from getting a negative size on a button under 4 pixels wide or
        // high.
        g.fillRect (2, 2, juce::jmax (0, getWidth() - 4), juce::jmax (0, getHeight() - 4));
    }

    if (showsFocusRing())
    {
        g.setColour (juce::Colour (0x8836b7ff));
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 4.0f, 1.5f);
    }
}

void ImageToggle::focusGained (FocusChangeType cause)
{
    // A window that gets focus back hands it to the control that had it (directly): that one
    // keeps the ring it had.
    if (cause != focusChangedDirectly)
        focusFromKeyboard = cause == focusChangedByTabKey;
    juce::ToggleButton::focusGained (cause);
}

void ImageToggle::focusLost (FocusChangeType cause)
{
    if (cause != focusChangedDirectly)
        focusFromKeyboard = false;
    juce::ToggleButton::focusLost (cause);
}

void ImageToggle::mouseDown (const juce::MouseEvent& e)
{
    // A click clears the keyboard flag, repainting only if it was set, so the ring disappears as
    // soon as the mouse takes over.
    if (std::exchange (focusFromKeyboard, false))
        repaint();
    juce::ToggleButton::mouseDown (e);
}
} // namespace velmar
