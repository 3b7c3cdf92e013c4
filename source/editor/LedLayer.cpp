#include "editor/LedLayer.h"

#include "BinaryData.h"
#include "editor/Panel.h"

#include <cmath>

namespace velmar
{
namespace
{
bool movedBy (float a, float b, float tolerance) { return ! (std::abs (a - b) < tolerance); }

// What each lamp draws follows from the state through these alone, so that painting and deciding
// what to repaint can never disagree.
bool ladderLit (const LedState& s, int ch, int i)
{
    // Half an LED step of grace, so a reading of 0.75 dB already lights the "1".
    return s.powerOn && ! (Panel::grDb[i] - 0.25f > s.gainReductionDb[(size_t) ch]);
}

bool gateLampShown (const LedState& s, int ch) { return s.powerOn && s.gateEnabled[(size_t) ch]; }
float gateLampOpen (const LedState& s, int ch) { return juce::jlimit (0.0f, 1.0f, s.gateGain[(size_t) ch]); }
bool linkLampLit (const LedState& s) { return s.powerOn && s.linkOn; }

bool gateLampChanges (const LedState& from, const LedState& to, int ch)
{
    if (gateLampShown (from, ch) != gateLampShown (to, ch))
        return true;

    // Any change of a shown lamp's gain changes its pixels, even one below the tolerance that
    // rides along with another lamp's update; an unreadable gain counts as a change.
    return gateLampShown (to, ch) && ! (gateLampOpen (from, ch) == gateLampOpen (to, ch));
}
} // namespace

bool LedState::differsVisibly (const LedState& shown, const LedState& next)
{
    if (shown.powerOn != next.powerOn || shown.linkOn != next.linkOn)
        return true;

    for (size_t ch = 0; ch < 2; ++ch)
        if (movedBy (shown.gainReductionDb[ch], next.gainReductionDb[ch], gainReductionToleranceDb)
            || shown.gateEnabled[ch] != next.gateEnabled[ch]
            || movedBy (shown.gateGain[ch], next.gateGain[ch], gateGainTolerance))
            return true;

    return false;
}

LedLayer::LedLayer()
{
    setInterceptsMouseClicks (false, false);
    ledImages[0] = juce::ImageCache::getFromMemory (BinaryData::led_red_on_png, BinaryData::led_red_on_pngSize);
    ledImages[1] = juce::ImageCache::getFromMemory (BinaryData::led_yellow_on_png, BinaryData::led_yellow_on_pngSize);
    ledImages[2] = juce::ImageCache::getFromMemory (BinaryData::led_green_on_png, BinaryData::led_green_on_pngSize);
    linkImage = juce::ImageCache::getFromMemory (BinaryData::link_on_png, BinaryData::link_on_pngSize);
}

LedLayer::~LedLayer() = default;

void LedLayer::show (const LedState& next)
{
    juce::RectangleList<int> changed;
    for (int ch = 0; ch < Panel::numChannels; ++ch)
    {
        for (int i = 0; i < Panel::numLadderLeds; ++i)
            if (ladderLit (state, ch, i) != ladderLit (next, ch, i))
                changed.add (Panel::ladderLedArea (ch, i));

        if (gateLampChanges (state, next, ch))
            changed.add (Panel::gateLampArea (ch));
    }

    if (linkLampLit (state) != linkLampLit (next))
        changed.add (Panel::linkLampArea());

    state = next;
    if (changed.isEmpty())
        return;

    if (isDrawnPixelForPixel())
    {
        for (const auto& area : changed)
            repaint (area);

        // The framework's renderer stops a shape that runs past the right edge of the area being
        // painted a 256th of a pixel short, so a lit neighbour's halo reaching into a lamp's area
        // would come out a shade fainter in that area's last column. One pixel at the layer's
        // right edge makes every painted area end where a whole repaint ends.
        repaint (getWidth() - 1, changed.getBounds().getY(), 1, 1);
    }
    else
    {
        // Scaled, pictures are resampled span by span, and a span that starts at a lamp's edge
        // samples the picture a fraction of a pixel differently from one that starts at the
        // panel's edge. Whole rows keep every span exactly as a whole repaint draws it.
        for (const auto& area : changed)
            repaint (0, area.getY(), getWidth(), area.getHeight());
    }
}

bool LedLayer::isDrawnPixelForPixel() const
{
    auto scale = (double) juce::Component::getApproximateScaleFactorForComponent (this);
    if (auto* peer = getPeer())
        scale *= peer->getPlatformScaleFactor();
    return std::abs (scale - 1.0) < 1.0e-6;
}

void LedLayer::paint (juce::Graphics& g)
{
    static const juce::Colour glow[3] = { juce::Colour (0xffff2414), juce::Colour (0xfffff03a),
                                          juce::Colour (0xff49ff3a) };

    if (! state.powerOn)
        return;

    // A repaint usually covers a lamp or two; lamps wholly outside it are not even set up.
    for (int ch = 0; ch < Panel::numChannels; ++ch)
    {
        for (int i = 0; i < Panel::numLadderLeds; ++i)
        {
            if (! ladderLit (state, ch, i) || ! g.clipRegionIntersects (Panel::ladderLedArea (ch, i)))
                continue;

            const auto k = Panel::grColour[i];
            const auto c = glow[k];
            const auto x = Panel::grX[ch][i];
            const auto r = Panel::ladderHaloRadius;
            g.setGradientFill (juce::ColourGradient (c.withAlpha ((juce::uint8) 0x73), x, Panel::grY,
                                                     c.withAlpha ((juce::uint8) 0), x + r, Panel::grY, true));
            g.fillEllipse (x - r, Panel::grY - r, 2.0f * r, 2.0f * r);
            g.setOpacity (1.0f);
            g.drawImageTransformed (ledImages[(size_t) k],
                                    juce::AffineTransform::translation (x - (float) Panel::ledImageOffset,
                                                                        Panel::grY - (float) Panel::ledImageOffset));
        }
    }

    for (int ch = 0; ch < Panel::numChannels; ++ch)
    {
        if (! gateLampShown (state, ch) || ! g.clipRegionIntersects (Panel::gateLampArea (ch)))
            continue;

        const auto gx = Panel::gateLed[ch][0], gy = Panel::gateLed[ch][1];
        const auto v = gateLampOpen (state, ch);
        const auto r = Panel::gateHaloRadius;

        // Open (green) and closed (red) cross-fade with the gate gain; a nearly invisible layer
        // is skipped rather than drawn at a fraction of a percent.
        const struct
        {
            int colour;
            float intensity;
        } layers[] = { { 2, v }, { 0, 1.0f - v } };
        for (const auto& layer : layers)
        {
            if (layer.intensity < 0.02f)
                continue;

            const auto c = glow[layer.colour];
            g.setGradientFill (juce::ColourGradient (c.withAlpha (0.55f * layer.intensity), gx, gy, c.withAlpha (0.0f),
                                                     gx + r, gy, true));
            g.fillEllipse (gx - r, gy - r, 2.0f * r, 2.0f * r);
            g.setOpacity (layer.intensity);
            g.drawImageTransformed (ledImages[(size_t) layer.colour],
                                    juce::AffineTransform::translation (gx - (float) Panel::ledImageOffset,
                                                                        gy - (float) Panel::ledImageOffset));
        }
    }

    if (linkLampLit (state) && g.clipRegionIntersects (Panel::linkLampArea()))
    {
        const auto lx = Panel::linkLamp[0], ly = Panel::linkLamp[1];
        g.setGradientFill (
            juce::ColourGradient (juce::Colour (0x8849ff3a), lx, ly, juce::Colour (0x0049ff3a), lx + 30.0f, ly, true));
        g.fillEllipse (Panel::linkHalo[0], Panel::linkHalo[1], Panel::linkHalo[2], Panel::linkHalo[3]);
        g.setOpacity (1.0f);
        g.drawImageTransformed (
            linkImage,
            juce::AffineTransform::translation ((float) Panel::linkLampImageX, (float) Panel::linkLampImageY));
    }
}
} // namespace velmar
