#include "editor/ChromeKnob.h"

#include <cmath>
#include <utility>

namespace velmar
{
ChromeKnob::ChromeKnob()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    // -147 to +147 degrees from straight up, written as the same arc past a full turn because the
    // framework wants non-negative angles.
    const auto arc = arcDegrees * juce::MathConstants<float>::pi / 180.0f;
    setRotaryParameters (juce::MathConstants<float>::twoPi - arc, juce::MathConstants<float>::twoPi + arc, true);

    setMouseDragSensitivity (dragPixelsForFullRange);
    setScrollWheelEnabled (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setWantsKeyboardFocus (true);
}

ChromeKnob::~ChromeKnob() = default;

bool ChromeKnob::hitTest (int x, int y)
{
    // Only the round knob reacts; clicks in the corners of its square fall through to the panel.
    return std::hypot ((float) x - (float) getWidth() * 0.5f, (float) y - (float) getHeight() * 0.5f) <= hitRadius;
}

void ChromeKnob::focusGained (FocusChangeType cause)
{
    // A window that gets focus back hands it to the control that had it (directly): that one
    // keeps the ring it had.
    if (cause != focusChangedDirectly)
        focusFromKeyboard = cause == focusChangedByTabKey;
    repaint();
}

void ChromeKnob::focusLost (FocusChangeType cause)
{
    if (cause != focusChangedDirectly)
        focusFromKeyboard = false;
    repaint();
}

void ChromeKnob::mouseDown (const juce::MouseEvent& e)
{
    // Reached by Tab and then taken in hand: the mouse is steering now.
    if (std::exchange (focusFromKeyboard, false))
        repaint();

    lastMousePos = e.position;
    virtualMousePos = e.position;
    juce::Slider::mouseDown (e);
}

void ChromeKnob::mouseDrag (const juce::MouseEvent& e)
{
    auto delta = e.position - lastMousePos;
    lastMousePos = e.position;
    if (e.mods.isShiftDown())
        delta *= fineDragFactor;
    virtualMousePos += delta;

    if (isEnabled())
        juce::Slider::mouseDrag (e.withNewPosition (virtualMousePos));
}

void ChromeKnob::mouseUp (const juce::MouseEvent& e) { juce::Slider::mouseUp (e); }

void ChromeKnob::paint (juce::Graphics& g)
{
    const juce::Point<float> c ((float) getWidth() * 0.5f, (float) getHeight() * 0.5f);
    const auto proportion = (float) valueToProportionOfLength (getValue());
    const auto angle = (proportion * 2.0f * arcDegrees - arcDegrees) * 0.017453292f;
    const juce::Point<float> d (std::sin (angle), -std::cos (angle));
    const auto p1 = c + d * 3.0f, p2 = c + d * 23.0f;

    const juce::Point<float> shadowOffset (0.6f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawLine ({ p1 + shadowOffset, p2 + shadowOffset }, 2.6f);
    g.setColour (juce::Colour (0xfff4f4f2));
    g.drawLine ({ p1, p2 }, 2.0f);

    if (showsFocusRing())
    {
        g.setColour (juce::Colour (0x8836b7ff));
        g.drawEllipse (c.x - 27.0f, c.y - 27.0f, 54.0f, 54.0f, 1.5f);
    }
}

//==============================================================================
GateKnob::GateKnob (juce::RangedAudioParameter* rateParam) : gateRateParam (rateParam) {}

GateKnob::~GateKnob() = default;

void GateKnob::mouseDown (const juce::MouseEvent& e)
{
    altDragging = e.mods.isAltDown() && gateRateParam != nullptr;
    if (! altDragging)
    {
        ChromeKnob::mouseDown (e);
        return;
    }

    // The slider never sees this press, so its own Alt-click reset does not fire.
    dragStartValue = gateRateParam->getValue();
    dragStartY = e.position.y;
    gateRateParam->beginChangeGesture();
}

void GateKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (! altDragging)
    {
        ChromeKnob::mouseDrag (e);
        return;
    }

    const auto perPixel = e.mods.isShiftDown() ? fineRateUnitsPerPixel : rateUnitsPerPixel;
    const auto v = juce::jlimit (0.0f, 1.0f, dragStartValue + (dragStartY - e.position.y) * perPixel);
    gateRateParam->setValueNotifyingHost (v);

    if (onReadout != nullptr)
        onReadout ("GATE RATE " + gateRateParam->getText (gateRateParam->getValue(), 1024));
}

void GateKnob::mouseUp (const juce::MouseEvent& e)
{
    if (! altDragging)
    {
        ChromeKnob::mouseUp (e);
        return;
    }

    gateRateParam->endChangeGesture();
    altDragging = false;
}
} // namespace velmar
