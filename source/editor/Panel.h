#pragma once

#include <juce_graphics/juce_graphics.h>

#include "ProductIdentity.h"

namespace velmar
{
// Where everything sits on the faceplate, in its unscaled 1656 x 256 pixel coordinates. The
// artwork generator prints knobs, wells and unlit LEDs at these points and the editor places its
// controls and lit LEDs at the same ones, so the two can never drift apart.
namespace Panel
{
inline constexpr int width = identity::panel::naturalWidth;
inline constexpr int height = 256;

inline constexpr int numChannels = 2;
inline constexpr int knobsPerChannel = 6; // threshold, ratio, attack, release, output, gate
inline constexpr int buttonsPerChannel = 3; // comp, peak, hard
inline constexpr int numLadderLeds = 11;

// Knob centres (x, y), channel A then channel B.
inline constexpr float knob[numChannels][knobsPerChannel][2] = {
    { { 232.0f, 125.0f },
      { 307.5f, 126.0f },
      { 384.5f, 126.0f },
      { 458.0f, 126.5f },
      { 538.0f, 125.5f },
      { 757.0f, 126.0f } },
    { { 922.5f, 126.5f },
      { 1001.5f, 125.5f },
      { 1078.5f, 126.5f },
      { 1157.0f, 127.5f },
      { 1238.0f, 127.5f },
      { 1481.5f, 127.5f } },
};

// Push-button centres (x, y): comp, peak, hard.
inline constexpr float button[numChannels][buttonsPerChannel][2] = {
    { { 605.5f, 126.0f }, { 647.5f, 126.0f }, { 691.0f, 126.0f } },
    { { 1307.5f, 126.0f }, { 1353.5f, 126.0f }, { 1398.5f, 126.0f } },
};

// Gain-reduction ladder, left to right: threshold in dB, lens colour (0 red, 1 yellow, 2 green)
// and centre x per channel; every ladder LED is centred at grY.
inline constexpr float grDb[numLadderLeds] = { 30.0f, 25.0f, 20.0f, 15.0f, 12.0f, 10.0f, 8.0f, 6.0f, 4.0f, 2.0f, 1.0f };
inline constexpr int grColour[numLadderLeds] = { 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2 };
inline constexpr float grX[numChannels][numLadderLeds] = {
    { 368.1f, 391.5f, 415.4f, 438.8f, 462.6f, 487.1f, 512.2f, 537.4f, 562.3f, 586.4f, 610.6f },
    { 1066.1f, 1089.7f, 1114.2f, 1137.6f, 1161.2f, 1185.0f, 1210.7f, 1235.8f, 1260.3f, 1284.7f, 1309.4f },
};
inline constexpr float grY = 206.5f;

// Gate lamp centres (x, y) per channel.
inline constexpr float gateLed[numChannels][2] = { { 784.0f, 80.0f }, { 1508.5f, 80.0f } };

// The STEREO LINK lamp: its centre and the 30 x 17 lit picture's top-left corner.
inline constexpr float linkLamp[2] = { 830.0f, 125.5f };
inline constexpr int linkLampImageX = 815, linkLampImageY = 117, linkLampWidth = 30, linkLampHeight = 17;

// The soft halos drawn under the lit pictures: the widest part of each lamp.
inline constexpr float ladderHaloRadius = 20.0f;
inline constexpr float gateHaloRadius = 22.0f;
inline constexpr float linkHalo[4] = { 801.0f, 101.0f, 58.0f, 49.0f }; // x, y, w, h of its ellipse

// Lit LED pictures are 33 x 33 and drawn 16 pixels left and above the LED's nominal centre, so
// their true centre lies half a pixel right of it (and half a pixel below for the gate lamps).
inline constexpr int ledImageSize = 33;
inline constexpr int ledImageOffset = 16;

// Picture sizes of the controls, equal to their bounds so that each draws unscaled at (0, 0).
inline constexpr int knobSize = 60;
inline constexpr int buttonWidth = 36, buttonHeight = 40;
inline constexpr int rockerWidth = 38, rockerHeight = 66;

// A control centred at a .5 position lands by the framework's rounding (ties to even).
inline juce::Rectangle<int> knobBounds (int channel, int index)
{
    const auto* c = knob[channel][index];
    return { juce::roundToInt (c[0] - 30.0f), juce::roundToInt (c[1] - 30.0f), knobSize, knobSize };
}

inline juce::Rectangle<int> buttonBounds (int channel, int index)
{
    const auto* c = button[channel][index];
    return { juce::roundToInt (c[0] - 18.0f), juce::roundToInt (c[1] - 20.0f), buttonWidth, buttonHeight };
}

inline juce::Rectangle<int> linkButtonBounds() { return { 811, 140, buttonWidth, buttonHeight }; }
inline juce::Rectangle<int> powerButtonBounds() { return { 115, 107, rockerWidth, rockerHeight }; }
inline juce::Rectangle<int> ledLayerBounds() { return { 0, 0, width, height }; }

// Every pixel a lamp can touch: the box of its halo rounded out to whole pixels, which holds the
// halo's smoothed edge and the lit picture drawn inside it. A lamp that changes repaints this
// area and no more.
inline juce::Rectangle<int> lampArea (juce::Rectangle<float> halo) { return halo.getSmallestIntegerContainer(); }

inline juce::Rectangle<int> ladderLedArea (int channel, int index)
{
    return lampArea (juce::Rectangle<float> (2.0f * ladderHaloRadius, 2.0f * ladderHaloRadius)
                         .withCentre ({ grX[channel][index], grY }));
}

inline juce::Rectangle<int> gateLampArea (int channel)
{
    return lampArea (juce::Rectangle<float> (2.0f * gateHaloRadius, 2.0f * gateHaloRadius)
                         .withCentre ({ gateLed[channel][0], gateLed[channel][1] }));
}

inline juce::Rectangle<int> linkLampArea() { return lampArea ({ linkHalo[0], linkHalo[1], linkHalo[2], linkHalo[3] }); }

// The point whose pixel the lit picture's centre covers: where the faceplate's unlit lens sits.
inline juce::Point<float> ladderLensCentre (int channel, int index) { return { grX[channel][index] + 0.5f, grY }; }
inline juce::Point<float> gateLensCentre (int channel)
{
    return { gateLed[channel][0] + 0.5f, gateLed[channel][1] + 0.5f };
}
} // namespace Panel
} // namespace velmar
