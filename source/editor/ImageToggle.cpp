#include "editor/ImageToggle.h"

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
    if (image != nullptr && image->isValid())
        g.drawImageAt (*image, (getWidth() - image->getWidth()) / 2, (getHeight() - image->getHeight()) / 2 + press);

    if (down)
    {
        g.setColour (juce::Colours::black.withAlpha (0.18f));
        g.fillRect (2, 2, juce::jmax (0, getWidth() - 4), juce::jmax (0, getHeight() - 4));
    }
}
} // namespace velmar
