/*
 * Drives ChromeKnob, GateKnob and Readout directly with synthetic mouse events and checks what
 * they draw and report. KnobRig fixes a 60 by 60 knob over 0 to 1, so drag distances map straight
 * to values. Its drag method replays a press, a sequence of drags with per-step modifiers, and a
 * release. GateKnob tests run against a real processor so the gate rate parameter has its own
 * range and texts, with HostEar recording what a host would see. Readout tests drive the fade with
 * explicit times through fadeAt instead of waiting on a timer.
 */
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "plugin/PluginProcessor.h"
#include "editor/ChromeKnob.h"
#include "editor/Readout.h"

#include <cmath>

namespace
{
using velmar::test::held;
using velmar::test::mouseEvent;

// A bare knob over a 0 ... 1 range, so its value is its normalised position.
struct KnobRig
{
    // A range of 0 to 1 with no interval keeps values unsnapped; the 60 by 60 bounds put the
    // centre at (30, 30), which drag and drawnPointerAngle both assume.
    explicit KnobRig (velmar::ChromeKnob& k, double start = 0.2) : knob (k)
    {
        knob.setRange (0.0, 1.0, 0.0);
        knob.setValue (start, juce::dontSendNotification);
        knob.setBounds (0, 0, 60, 60);
    }

    // Presses at the centre and drags through `path` (offsets from the press), each step with its
    // own modifiers, then releases.
    struct Step
    {
        // Each offset is measured from the press point, not from the previous step; mods are the
        // extra flags held during that step.
        float dx, dy;
        int mods;
    };
    void drag (std::initializer_list<Step> path, int downMods = 0)
    {
        // Every drag event carries this same press position, as one continuous gesture would.
        const juce::Point<float> down (30.0f, 30.0f);
        knob.mouseDown (mouseEvent (knob, down, down, held (downMods)));
        auto last = down;
        for (const auto& s : path)
        {
            last = down + juce::Point<float> (s.dx, s.dy);
            knob.mouseDrag (mouseEvent (knob, last, down, held (s.mods)));
        }
        // The release comes at the last dragged position with only the left button, so Alt and
        // Shift are always let go before mouseUp.
        knob.mouseUp (mouseEvent (knob, last, down, held (0)));
    }

    velmar::ChromeKnob& knob;
};

// The pointer's direction, read from the bright pixels it draws: degrees clockwise from up.
double drawnPointerAngle (velmar::ChromeKnob& knob)
{
    const auto image = velmar::test::snapshot (knob);
    double sx = 0.0, sy = 0.0, n = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto p = image.getPixelAt (x, y); p.getAlpha() > 200 && p.getBrightness() > 0.9f)
            {
                // Offsets from the knob's centre, taken at pixel centres (x + 0.5).
                sx += x + 0.5 - 30.0;
                sy += y + 0.5 - 30.0;
                n += 1.0;
            }
    // Fewer than ten bright pixels means no pointer was found; the NaN then fails any EXPECT_NEAR.
    if (n < 10.0)
        return std::nan ("");
    // atan2 of (x, -y) measures clockwise from up in screen coordinates: a centroid straight right
    // gives 90 and straight up gives 0.
    return std::atan2 (sx / n, -sy / n) * 180.0 / juce::MathConstants<double>::pi;
}
} // namespace

TEST (ChromeKnob, PointerSweepsFromMinus147ThroughUpToPlus147Degrees)
{
    velmar::ChromeKnob knob;
    KnobRig rig (knob);
    struct Case
    {
        double value, degrees;
    };
    // The whole sweep is 294 degrees: value 0.25 lands at -147 + 0.25 * 294 = -73.5.
    for (const auto& c : { Case { 0.0, -147.0 }, Case { 0.25, -73.5 }, Case { 0.5, 0.0 }, Case { 1.0, 147.0 } })
    {
        knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_NEAR (drawnPointerAngle (knob), c.degrees, 2.0) << "value " << c.value;
    }
}

TEST (ChromeKnob, OnlyTheRoundKnobReactsToTheMouse)
{
    velmar::ChromeKnob knob;
    KnobRig rig (knob);
    struct Case
    {
        int x, y;
        bool hit;
    };
    // Along the axes a point 28 pixels from the centre hits and one 29 away misses. The diagonal
    // (49, 49), about 26.9 away, hits while (50, 50), about 28.3 away, misses, so the corners of
    // the square never respond.
    const Case cases[] = {
        { 30, 30, true },  { 58, 30, true }, { 59, 30, false }, { 2, 30, true }, { 1, 30, false },  { 30, 58, true },
        { 30, 59, false }, { 49, 49, true }, { 50, 50, false }, { 0, 0, false }, { 59, 59, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (knob.hitTest (c.x, c.y), c.hit) << c.x << ", " << c.y;
}

TEST (ChromeKnob, DragOf110PixelsMovesHalfTheRangeAndShiftMakesItFine)
{
    using Step = KnobRig::Step;
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        const char* what;
        std::initializer_list<Step> path;
        double moved;
    };
    // 110 pixels of rightward plus upward movement is half the range, about 0.004545 per pixel,
    // and Shift scales 110 pixels down to 0.075. When Shift changes mid-drag, each half is scaled
    // by the mode it was dragged in: 55 plain pixels give 0.25 and 55 fine ones give 0.0375.
    const Case cases[] = {
        { "right 110", { { 110.0f, 0.0f, 0 } }, 0.5 },
        { "up 110", { { 0.0f, -110.0f, 0 } }, 0.5 },
        { "right 60 and up 50 add up", { { 60.0f, -50.0f, 0 } }, 0.5 },
        { "left 110", { { -110.0f, 0.0f, 0 } }, -0.2 }, // stops at the minimum
        { "down 110", { { 0.0f, 110.0f, 0 } }, -0.2 },
        { "right 110 with Shift", { { 110.0f, 0.0f, shift } }, 0.075 },
        { "Shift pressed half way", { { 55.0f, 0.0f, 0 }, { 110.0f, 0.0f, shift } }, 0.25 + 0.0375 },
        { "Shift released half way", { { 55.0f, 0.0f, shift }, { 110.0f, 0.0f, 0 } }, 0.0375 + 0.25 },
        { "there and back with Shift", { { 110.0f, 0.0f, shift }, { 0.0f, 0.0f, shift } }, 0.0 },
    };
    for (const auto& c : cases)
    {
        // A fresh knob for each case, so no drag state carries over between cases.
        velmar::ChromeKnob knob;
        KnobRig rig (knob, 0.2);
        rig.drag (c.path);
        EXPECT_NEAR (knob.getValue() - 0.2, c.moved, 1e-4) << c.what;
    }
}

//==============================================================================
namespace
{
// A gate knob on channel A of a real processor, so the rate has its real range and texts.
class GateKnobTest : public ::testing::Test
{
protected:
    // Members initialise in declaration order: the parameter is looked up in the processor, the
    // knob is built on it, then the rig puts the knob at 0.3 on a 0 to 1 range.
    velmar::VelmarTwinAudioProcessor processor;
    juce::RangedAudioParameter& rate = *processor.getParameterState().getParameter ("gateRate_A");
    velmar::GateKnob knob { &rate };
    KnobRig rig { knob, 0.3 };
    juce::StringArray readouts;

    void SetUp() override
    {
        knob.onReadout = [this] (const juce::String& s) { readouts.add (s); };
        // Setting the rate here, before any HostEar exists, keeps this change out of what the
        // tests record.
        rate.setValueNotifyingHost (rate.convertTo0to1 (0.05f)); // 50 ms
    }

    juce::String rateText() const { return rate.getText (rate.getValue(), 1024); }
};
} // namespace

TEST_F (GateKnobTest, AltDragUpSetsTheGateRateInItsOwnGestureAndLeavesTheThreshold)
{
    // 50 ms normalises to about 0.1990 under the parameter's range, the base every delta below is
    // measured from.
    ASSERT_NEAR (rate.getValue(), 0.1990f, 1e-4f);
    velmar::test::HostEar host (rate);
    const auto alt = juce::ModifierKeys::altModifier;
    rig.drag ({ { 0.0f, -20.0f, alt }, { 25.0f, -40.0f, alt } }, alt); // sideways movement is ignored

    // 40 pixels up added 0.2, so the rate moves 0.005 per pixel, while the knob's own value stays
    // at 0.3.
    EXPECT_NEAR (rate.getValue(), 0.3990f, 1e-4f);
    // The whole drag yields exactly one begin and one end.
    EXPECT_EQ (host.gestures, (std::vector<bool> { true, false }));
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.3);
    ASSERT_FALSE (readouts.isEmpty());
    EXPECT_EQ (readouts.strings.getLast(), "GATE RATE " + rateText());
    EXPECT_TRUE (rateText().endsWith ("ms"));
}

TEST_F (GateKnobTest, AltDragScalesAndClamps)
{
    const auto alt = juce::ModifierKeys::altModifier, shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        const char* what;
        float dy;
        int mods;
        float expected;
    };
    // 300 pixels down would subtract 1.5 and 400 pixels up would add 2, so both clamp at the range
    // ends; with Shift, 40 pixels add 0.032, which is 0.0008 per pixel instead of 0.005.
    const Case cases[] = {
        { "down past the bottom holds 20 ms", 300.0f, alt, 0.0f },
        { "up past the top holds 2 s", -400.0f, alt, 1.0f },
        { "Shift: 40 pixels up is fine", -40.0f, alt | shift, 0.1990f + 0.032f },
    };
    for (const auto& c : cases)
    {
        // Each case restarts from 50 ms so that all expected values share the 0.1990 base.
        rate.setValueNotifyingHost (rate.convertTo0to1 (0.05f));
        rig.drag ({ { 0.0f, c.dy, c.mods } }, alt);
        EXPECT_NEAR (rate.getValue(), c.expected, 1e-4f) << c.what;
        EXPECT_DOUBLE_EQ (knob.getValue(), 0.3) << c.what;
    }
    // From the middle, a drag past the bottom clamps to 0, and the readout shows the text for
    // normalised 0.
    rate.setValueNotifyingHost (0.5f);
    rig.drag ({ { 0.0f, 300.0f, alt } }, alt);
    EXPECT_EQ (readouts.strings.getLast(), "GATE RATE " + rate.getText (0.0f, 1024));
}

TEST_F (GateKnobTest, PlainDragTurnsTheThresholdAndLeavesTheRate)
{
    const auto before = rate.getValue();
    // Without Alt at the press, 110 pixels move the threshold knob from 0.3 to 0.8 as on a plain
    // knob, and nothing is reported.
    rig.drag ({ { 110.0f, 0.0f, 0 } });
    EXPECT_NEAR (knob.getValue(), 0.8, 1e-4);
    EXPECT_EQ (rate.getValue(), before);
    EXPECT_TRUE (readouts.isEmpty());
}

TEST_F (GateKnobTest, WithoutAReadoutTheRateStillChanges)
{
    // Clearing the callback must not stop the rate from changing.
    knob.onReadout = nullptr;
    const auto alt = juce::ModifierKeys::altModifier;
    rig.drag ({ { 0.0f, -40.0f, alt } }, alt);
    EXPECT_NEAR (rate.getValue(), 0.3990f, 1e-4f);
}

//==============================================================================
TEST (Readout, BubbleSitsAboveThePointAndNeverTakesClicks)
{
    velmar::Readout readout;
    // The readout is invisible until it is first shown.
    EXPECT_EQ (readout.getAlpha(), 0.0f);
    bool self = true, children = true;
    readout.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    // The bubble's bottom sits 4 pixels above the point (250 for y 254), it is 26 pixels tall, and
    // it is centred horizontally on x.
    readout.show ("STEREO LINK off", { 829, 254 });
    const auto b = readout.getBounds();
    EXPECT_EQ (b.getY(), 224);
    EXPECT_EQ (b.getBottom(), 250);
    EXPECT_GE (b.getWidth(), 90);
    EXPECT_EQ (b.getX(), 829 - b.getWidth() / 2);
    EXPECT_EQ (readout.getAlpha(), 1.0f);

    readout.show ("OK", { 100, 50 }); // short texts keep the minimum width
    // The minimum width of 90 centred on x 100 gives x 55; y 50 less 30 gives a top of 20.
    EXPECT_EQ (readout.getBounds(), juce::Rectangle<int> (55, 20, 90, 26));

    const auto wide = juce::String ("GATE RATE 1.00 s and a much longer text than usual");
    readout.show (wide, { 400, 100 });
    EXPECT_GT (readout.getWidth(), 200);
    EXPECT_EQ (readout.getText(), wide);
}

TEST (Readout, HoldsForOnePointTwoSecondsThenFadesOverPointFour)
{
    struct Case
    {
        double seconds;
        float alpha;
        bool stillTiming;
    };
    // Alpha is full through 1.2 s, then fades linearly over 0.4 s: at 1.3 s it is 1 - 0.1 / 0.4 =
    // 0.75, and by 1.61 s it has reached 0 and the timer has stopped.
    const Case cases[] = {
        { 0.5, 1.0f, true }, { 1.2, 1.0f, true },  { 1.3, 0.75f, true },
        { 1.4, 0.5f, true }, { 1.5, 0.25f, true }, { 1.61, 0.0f, false },
    };
    for (const auto& c : cases)
    {
        velmar::Readout readout;
        readout.show ("GATE RATE 50 ms", { 100, 100 });
        // fadeAt takes an absolute time in milliseconds, on the same clock as getShownAtMs.
        readout.fadeAt (readout.getShownAtMs() + c.seconds * 1000.0);
        EXPECT_NEAR (readout.getAlpha(), c.alpha, 1.0f / 255.0f) << c.seconds << " s";
        EXPECT_EQ (readout.isTimerRunning(), c.stillTiming) << c.seconds << " s";
    }
}

TEST (Readout, ASecondShowRestartsTheHold)
{
    velmar::Readout readout;
    readout.show ("STEREO LINK: A and B move together", { 829, 254 });
    const auto first = readout.getShownAtMs();
    readout.fadeAt (first + 1000.0);
    readout.show ("STEREO LINK off", { 829, 254 });
    const auto second = readout.getShownAtMs();
    EXPECT_GE (second, first);
    // 1.19 s after the second show is still within the hold, although 2.19 s have passed since the
    // first.
    readout.fadeAt (second + 1190.0);
    EXPECT_EQ (readout.getAlpha(), 1.0f);
    EXPECT_EQ (readout.getText(), "STEREO LINK off");
}
