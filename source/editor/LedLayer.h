#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace velmar
{
// Everything the LED overlay shows. The editor builds one per meter tick and hands it to the
// layer only when it differs visibly from what is shown.
struct LedState
{
    bool powerOn = true;
    bool linkOn = false;
    std::array<float, 2> gainReductionDb { 0.0f, 0.0f }; // displayed, after ballistics
    std::array<bool, 2> gateEnabled { false, false };
    std::array<float, 2> gateGain { 1.0f, 1.0f }; // 0 closed ... 1 open

    static constexpr float gainReductionToleranceDb = 0.05f;
    static constexpr float gateGainTolerance = 0.01f;

    // True when `next` should replace `shown`: a switch changed, or a meter value moved by a
    // tolerance or more (a value that cannot be compared, such as NaN, counts as moved). Smaller
    // drifts accumulate until they pass, so a steady signal never repaints.
    static bool differsVisibly (const LedState& shown, const LedState& next);
};

// Transparent overlay over the whole faceplate that draws the lit LEDs: both gain-reduction
// ladders, the gate lamps and the STEREO LINK lamp. The faceplate already shows every LED unlit,
// so nothing is drawn for a dark one, and nothing at all while power is off.
class LedLayer : public juce::Component
{
public:
    LedLayer();
    ~LedLayer() override;

    void paint (juce::Graphics&) override;

    // Shows `next`, repainting only the lamps whose picture it changes (each lamp's picture and
    // halo; on a scaled panel, the rows they lie in): a meter that moves without crossing an
    // LED's threshold repaints nothing, and one that does repaints that LED, not the whole panel.
    void show (const LedState& next);

    // What is shown. The editor changes it through show(); painting reads it as it is.
    LedState state;

private:
    // One pixel of the layer is one pixel of the window: the panel is at scale 1 on a display
    // that does not scale it either.
    bool isDrawnPixelForPixel() const;

    std::array<juce::Image, 3> ledImages; // by colour index: red, yellow, green
    juce::Image linkImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedLayer)
};
} // namespace velmar
