#include "editor/LedLayer.h"

#include "BinaryData.h"
#include "editor/Panel.h"

#include <cmath>

namespace
{
bool movedBy (float a, float b, float tolerance) { return ! (std::abs (a - b) < tolerance); }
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

void LedLayer::paint (juce::Graphics& g)
{
    static const juce::Colour glow[3] = { juce::Colour (0xffff2414), juce::Colour (0xfffff03a), juce::Colour (0xff49ff3a) };

    if (! state.powerOn)
        return;

    for (int ch = 0; ch < Panel::numChannels; ++ch)
    {
        const auto gr = state.gainReductionDb[(size_t) ch];
        for (int i = 0; i < Panel::numLadderLeds; ++i)
        {
            // Half an LED step of grace, so a reading of 0.75 dB already lights the "1".
            if (Panel::grDb[i] - 0.25f > gr)
                continue;

            const auto k = Panel::grColour[i];
            const auto c = glow[k];
            const auto x = Panel::grX[ch][i];
            g.setGradientFill (juce::ColourGradient (c.withAlpha ((juce::uint8) 0x73), x, Panel::grY,
                                                     c.withAlpha ((juce::uint8) 0), x + 20.0f, Panel::grY, true));
            g.fillEllipse (x - 20.0f, Panel::grY - 20.0f, 40.0f, 40.0f);
            g.setOpacity (1.0f);
            g.drawImageTransformed (ledImages[(size_t) k],
                                    juce::AffineTransform::translation (x - (float) Panel::ledImageOffset,
                                                                        Panel::grY - (float) Panel::ledImageOffset));
        }
    }

    for (int ch = 0; ch < Panel::numChannels; ++ch)
    {
        if (! state.gateEnabled[(size_t) ch])
            continue;

        const auto gx = Panel::gateLed[ch][0], gy = Panel::gateLed[ch][1];
        const auto v = juce::jlimit (0.0f, 1.0f, state.gateGain[(size_t) ch]);

        // Open (green) and closed (red) cross-fade with the gate gain; a nearly invisible layer
        // is skipped rather than drawn at a fraction of a percent.
        const struct { int colour; float intensity; } layers[] = { { 2, v }, { 0, 1.0f - v } };
        for (const auto& layer : layers)
        {
            if (layer.intensity < 0.02f)
                continue;

            const auto c = glow[layer.colour];
            g.setGradientFill (juce::ColourGradient (c.withAlpha (0.55f * layer.intensity), gx, gy,
                                                     c.withAlpha (0.0f), gx + 22.0f, gy, true));
            g.fillEllipse (gx - 22.0f, gy - 22.0f, 44.0f, 44.0f);
            g.setOpacity (layer.intensity);
            g.drawImageTransformed (ledImages[(size_t) layer.colour],
                                    juce::AffineTransform::translation (gx - (float) Panel::ledImageOffset,
                                                                        gy - (float) Panel::ledImageOffset));
        }
    }

    if (state.linkOn)
    {
        const auto lx = Panel::linkLamp[0], ly = Panel::linkLamp[1];
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x8849ff3a), lx, ly, juce::Colour (0x0049ff3a), lx + 30.0f, ly, true));
        g.fillEllipse (801.0f, 101.0f, 58.0f, 49.0f);
        g.setOpacity (1.0f);
        g.drawImageTransformed (linkImage, juce::AffineTransform::translation ((float) Panel::linkLampImageX,
                                                                               (float) Panel::linkLampImageY));
    }
}
