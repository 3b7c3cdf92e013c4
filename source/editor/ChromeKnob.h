#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace velmar
{
// A panel knob. Its body and scale are printed on the faceplate; the control draws only the
// pointer (and a focus ring). Shift makes a drag finer by scaling the mouse movement before the
// slider sees it, so Shift can be pressed or released mid-drag without a jump.
class ChromeKnob : public juce::Slider
{
public:
    ChromeKnob();
    ~ChromeKnob() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    // The ring shows where keyboard input goes, so only for someone steering by keyboard: focus
    // reached with Tab shows it; focus that comes with a click, or that the framework hands over
    // on its own, does not.
    bool showsFocusRing() const noexcept { return focusFromKeyboard && hasKeyboardFocus (false); }

    static constexpr float hitRadius = 28.0f;
    static constexpr float arcDegrees = 147.0f; // pointer travel either side of straight up
    static constexpr int dragPixelsForFullRange = 220;
    static constexpr float fineDragFactor = 0.15f; // with Shift held

private:
    juce::Point<float> lastMousePos, virtualMousePos;
    bool focusFromKeyboard = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChromeKnob)
};

// The gate threshold knob. A drag that starts with Alt held sets the channel's gate rate instead,
// inside a gesture of its own, and reports the new rate through onReadout.
class GateKnob : public ChromeKnob
{
public:
    explicit GateKnob (juce::RangedAudioParameter* gateRateParam);
    ~GateKnob() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void (const juce::String&)> onReadout;

    static constexpr float rateUnitsPerPixel = 0.005f; // a full sweep in 200 pixels
    static constexpr float fineRateUnitsPerPixel = 0.0008f; // with Shift held

private:
    juce::RangedAudioParameter* gateRateParam;
    bool altDragging = false;
    float dragStartValue = 0.0f;
    float dragStartY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GateKnob)
};
} // namespace velmar
