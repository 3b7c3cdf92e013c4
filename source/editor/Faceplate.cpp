#include "editor/Faceplate.h"

#include "BinaryData.h"
#include "editor/Panel.h"

namespace velmar
{
Faceplate::Faceplate() : panelImage (juce::ImageCache::getFromMemory (BinaryData::panel_png, BinaryData::panel_pngSize))
{
    setSize (Panel::width, Panel::height);
    setOpaque (true);
}

Faceplate::~Faceplate() = default;

void Faceplate::paint (juce::Graphics& g)
{
    // The editor scales the faceplate by a transform, so at any scale but 1 the picture is
    // resampled here; high quality keeps the printed legends crisp.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageTransformed (panelImage, juce::AffineTransform(), false);
}
} // namespace velmar
