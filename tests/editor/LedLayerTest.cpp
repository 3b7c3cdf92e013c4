/*
 * Renders LedLayer over the panel's LED area for chosen LedState values and reads the snapshot at
 * lens centres taken from Panel. This checks the layer's drawing against the same positions the
 * faceplate tests use for the printed lenses. Tests cover which ladder LEDs light for a given gain
 * reduction, their colours, the gate lamp's blend from red to green, the link lamp and power off.
 * The last test checks LedState::differsVisibly, which decides whether a new state is worth a
 * repaint.
 */
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "editor/LedLayer.h"
#include "editor/Panel.h"

#include <cmath>
#include <limits>
#include <set>

namespace
{
using velmar::test::pixelAt;

class LedLayerTest : public ::testing::Test
{
protected:
    velmar::LedLayer layer;

    // The layer takes the panel's LED area as its bounds before any test draws.
    void SetUp() override { layer.setBounds (velmar::Panel::ledLayerBounds()); }

    // Assigns the whole state, then renders it straight into an image.
    juce::Image show (const velmar::LedState& s)
    {
        layer.state = s;
        return velmar::test::snapshot (layer);
    }

    // Alpha over 200 counts as lit.
    static bool litAt (const juce::Image& image, juce::Point<float> p) { return pixelAt (image, p).getAlpha() > 200; }

    // Which ladder LEDs of a channel a user sees lit, as their dB numbers.
    static std::set<int> litLadder (const juce::Image& image, int ch)
    {
        std::set<int> lit;
        for (int i = 0; i < velmar::Panel::numLadderLeds; ++i)
            if (litAt (image, velmar::Panel::ladderLensCentre (ch, i)))
                lit.insert ((int) velmar::Panel::grDb[i]);
        return lit;
    }
};
} // namespace

TEST_F (LedLayerTest, GainReductionLightsTheLadderFromTheRightWithHalfAStepOfGrace)
{
    struct Case
    {
        float db;
        std::set<int> lit;
    };
    // The cases pin the thresholds: 0.74 dB lights nothing and 0.75 lights the 1 dB LED; 5 dB
    // lights 4, 2 and 1 but not 6; 29.74 stops short of 30; and anything from 30 up lights the
    // whole ladder.
    const Case cases[] = {
        { 0.0f, {} },
        { 0.74f, {} },
        { 0.75f, { 1 } },
        { 5.0f, { 4, 2, 1 } },
        { 12.0f, { 12, 10, 8, 6, 4, 2, 1 } },
        { 29.74f, { 25, 20, 15, 12, 10, 8, 6, 4, 2, 1 } },
        { 30.0f, { 30, 25, 20, 15, 12, 10, 8, 6, 4, 2, 1 } },
        { 45.0f, { 30, 25, 20, 15, 12, 10, 8, 6, 4, 2, 1 } },
    };
    for (const auto& c : cases)
    {
        // Each channel on its own, the other idle: the ladders never bleed into each other.
        for (int ch = 0; ch < velmar::Panel::numChannels; ++ch)
        {
            velmar::LedState s;
            s.gainReductionDb[(size_t) ch] = c.db;
            const auto image = show (s);
            EXPECT_EQ (litLadder (image, ch), c.lit) << c.db << " dB on channel " << ch;
            // 1 - ch is the other channel, which assumes two channels.
            EXPECT_EQ (litLadder (image, 1 - ch), std::set<int> {}) << c.db << " dB on channel " << ch;
        }
    }
}

TEST_F (LedLayerTest, LitLaddersShowTheirLensColours)
{
    velmar::LedState s;
    // 30 dB on both channels lights every ladder LED.
    s.gainReductionDb = { 30.0f, 30.0f };
    const auto image = show (s);
    for (int ch = 0; ch < velmar::Panel::numChannels; ++ch)
        for (int i = 0; i < velmar::Panel::numLadderLeds; ++i)
        {
            // Off the white-hot core, where the hue is saturated.
            const auto p = pixelAt (image, velmar::Panel::ladderLensCentre (ch, i).translated (3.5f, 3.5f));
            const int r = p.getRed(), g = p.getGreen(), b = p.getBlue();
            SCOPED_TRACE (std::to_string ((int) velmar::Panel::grDb[i]) + " dB on channel " + std::to_string (ch));
            // 0 is red, 1 amber and anything else green; the named channel or channels must lead
            // the rest by more than 60.
            switch (velmar::Panel::grColour[i])
            {
                case 0: EXPECT_TRUE (r > g + 60 && r > b + 60); break;
                case 1: EXPECT_TRUE (r > b + 60 && g > b + 60); break;
                default: EXPECT_TRUE (g > r + 60 && g > b + 60); break;
            }
        }
}

TEST_F (LedLayerTest, PowerOffDrawsNothingWhateverElseIsLit)
{
    velmar::LedState s;
    s.powerOn = false;
    s.linkOn = true;
    s.gainReductionDb = { 40.0f, 40.0f };
    s.gateEnabled = { true, true };
    s.gateGain = { 0.5f, 0.5f };
    const auto image = show (s);
    // Every pixel must be fully transparent.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST_F (LedLayerTest, GateLampCrossFadesFromRedToGreenWithTheGateGain)
{
    // (green - red) at the lamp's centre tells which layers a user sees.
    auto greenOverRed = [this] (bool enabled, float gain, int ch) {
        velmar::LedState s;
        s.gateEnabled[(size_t) ch] = enabled;
        s.gateGain[(size_t) ch] = gain;
        const auto p = pixelAt (show (s), velmar::Panel::gateLensCentre (ch).translated (3.5f, 3.5f));
        // Returns the alpha and the green minus red at one lamp, sampled off-centre as on the
        // ladder.
        return std::make_pair (p.getAlpha(), p.getGreen() - p.getRed());
    };

    for (int ch = 0; ch < velmar::Panel::numChannels; ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        const auto open = greenOverRed (true, 1.0f, ch);
        const auto closed = greenOverRed (true, 0.0f, ch);
        const auto half = greenOverRed (true, 0.5f, ch);
        const auto overdriven = greenOverRed (true, 1.7f, ch);

        EXPECT_GT (open.first, 200);
        EXPECT_GT (open.second, 80); // green only
        EXPECT_GT (closed.first, 200);
        EXPECT_LT (closed.second, -80); // red only
        // Half gain must sit more than 40 away from both ends, so the lamp blends rather than
        // switching at a threshold.
        EXPECT_LT (half.second, open.second - 40);
        EXPECT_GT (half.second, closed.second + 40);
        // A gain of 1.7 renders exactly like 1.0, so gains above one are clamped.
        EXPECT_EQ (overdriven, open); // clamped to fully open
        // A disabled gate leaves the lamp transparent whatever its gain.
        EXPECT_EQ (greenOverRed (false, 1.0f, ch).first, 0);
        EXPECT_EQ (greenOverRed (false, 0.0f, ch).first, 0);
    }
}

TEST_F (LedLayerTest, LinkLampLightsWithLinkAndPowerOnly)
{
    const juce::Point<float> lamp (velmar::Panel::linkLamp[0], velmar::Panel::linkLamp[1]);
    velmar::LedState s;
    s.linkOn = true;
    const auto lit = pixelAt (show (s), lamp);
    // The lit link lamp is fully opaque, with green leading red by more than 40.
    EXPECT_EQ (lit.getAlpha(), 255);
    EXPECT_GT (lit.getGreen(), lit.getRed() + 40);

    s.linkOn = false;
    EXPECT_EQ (pixelAt (show (s), lamp).getAlpha(), 0);
}

TEST_F (LedLayerTest, NeverTakesMouseClicks)
{
    bool self = true, children = true;
    layer.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (LedState, RepaintsOnlyWhenAValueMovesPastItsTolerance)
{
    struct Case
    {
        const char* what;
        void (*change) (velmar::LedState&);
        bool repaint;
    };
    // Each tolerance is pinned by a pair of cases: a gain reduction change of 0.04 dB is ignored
    // while 0.06 repaints, and a gate gain change of 0.009 is ignored while 0.011 repaints. A NaN
    // counts as a change, and so does flipping any flag.
    const Case cases[] = {
        { "nothing", [] (velmar::LedState&) {}, false },
        { "gain reduction +0.04 dB", [] (velmar::LedState& s) { s.gainReductionDb[0] += 0.04f; }, false },
        { "gain reduction +0.06 dB", [] (velmar::LedState& s) { s.gainReductionDb[1] += 0.06f; }, true },
        { "gain reduction -0.06 dB", [] (velmar::LedState& s) { s.gainReductionDb[0] -= 0.06f; }, true },
        { "gain reduction unreadable",
          [] (velmar::LedState& s) { s.gainReductionDb[1] = std::numeric_limits<float>::quiet_NaN(); }, true },
        { "gate gain -0.009", [] (velmar::LedState& s) { s.gateGain[0] -= 0.009f; }, false },
        { "gate gain -0.011", [] (velmar::LedState& s) { s.gateGain[1] -= 0.011f; }, true },
        { "gate switched on", [] (velmar::LedState& s) { s.gateEnabled[1] = true; }, true },
        { "power off", [] (velmar::LedState& s) { s.powerOn = false; }, true },
        { "link on", [] (velmar::LedState& s) { s.linkOn = true; }, true },
    };
    for (const auto& c : cases)
    {
        velmar::LedState shown;
        shown.gainReductionDb = { 6.0f, 6.0f };
        shown.gateGain = { 0.5f, 0.5f };
        // A copy, so the only difference is what the case changes.
        auto next = shown;
        c.change (next);
        EXPECT_EQ (velmar::LedState::differsVisibly (shown, next), c.repaint) << c.what;
    }
}
