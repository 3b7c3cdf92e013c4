/*
 * Tests for the panel's switch widgets: image toggles drawn released and held, and the link and
 * side-chain chips clicked, driven from the host and, for the side-chain chip, ticked. Each test
 * paints a widget into an image and reads pixels back, and rigs own a parameter with a chip bound
 * to it so clicks and host changes can be traced. HostEar records what reaches the host, and the
 * chip's timer is driven by calling timerCallback directly, one call per tick.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "EditorTestSupport.h"
#include "editor/Chips.h"
#include "editor/ImageToggle.h"
#include "editor/Panel.h"

#include <memory>

namespace
{
using velmar::test::HostEar;
using velmar::test::mouseEvent;
using velmar::test::pixelAt;

juce::Image picture (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

// The button drawn over a plain background, released or held down.
juce::Image paintToggle (velmar::ImageToggle& button, bool down)
{
    // The canvas is opaque and filled with a fixed colour, so any pixel the button leaves
    // untouched reads back as that colour; MissingPictureDrawsNothing relies on this.
    juce::Image canvas (juce::Image::RGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (canvas);
    g.fillAll (juce::Colour (0xff102030));
    button.paintButton (g, false, down);
    return canvas;
}

// Compares red, green and blue within a per-channel tolerance and ignores alpha, to absorb
// rounding in blended or resampled drawing.
bool sameColour (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

TEST (ImageToggle, ShowsThePictureOfItsStateAndSinksOnePixelUnderAFilmWhenHeld)
{
    const auto lit = picture (BinaryData::button_lit_png, BinaryData::button_lit_pngSize);
    const auto unlit = picture (BinaryData::button_unlit_png, BinaryData::button_unlit_pngSize);
    velmar::ImageToggle button (&lit, &unlit);
    button.setBounds (velmar::Panel::buttonBounds (0, 0));

    for (const auto on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);
        const auto& shownPicture = on ? lit : unlit;
        SCOPED_TRACE (on ? "on" : "off");

        const auto released = paintToggle (button, false);
        // Released pixels must equal the picture exactly, so it has to be drawn one-to-one at the
        // button's origin with no filtering.
        for (int y = 0; y < button.getHeight(); ++y)
            for (int x = 0; x < button.getWidth(); ++x)
                ASSERT_EQ (released.getPixelAt (x, y), shownPicture.getPixelAt (x, y)) << x << ", " << y;

        // Held: the picture one pixel lower, darkened by 18 % inside a 2-pixel margin.
        const auto held = paintToggle (button, true);
        // Row 0 is skipped because the picture, shifted down one pixel, no longer covers it.
        for (int y = 1; y < button.getHeight(); ++y)
            for (int x = 0; x < button.getWidth(); ++x)
            {
                const auto source = shownPicture.getPixelAt (x, y - 1);
                // The film spans x from 2 to width minus 3 inclusive, and likewise in y; the
                // two-pixel rim shows the shifted picture undarkened.
                const auto inFilm = x >= 2 && x < button.getWidth() - 2 && y >= 2 && y < button.getHeight() - 2;
                // Each channel moves 18 % toward black, so a red of 200 is expected as 164.
                const auto expected = inFilm ? source.interpolatedWith (juce::Colours::black, 0.18f) : source;
                ASSERT_TRUE (sameColour (held.getPixelAt (x, y), expected, 2)) << x << ", " << y;
            }
    }
}

TEST (ImageToggle, MissingPictureDrawsNothing)
{
    const juce::Image none;
    // The toggle stays off, so it shows its second picture, a null pointer; the first is a null
    // image.
    velmar::ImageToggle button (&none, nullptr);
    button.setBounds (0, 0, 36, 40);
    const auto shown = paintToggle (button, false);
    EXPECT_EQ (shown.getPixelAt (18, 20), juce::Colour (0xff102030));
}

//==============================================================================
namespace
{
// One chip of either kind on a switch parameter of its own, 38 pixels high.
struct ChipRig
{
    explicit ChipRig (bool sidechain)
    {
        // The side-chain chip gets a key level of -100 dB and no key signal, so its lamp has
        // nothing to react to.
        if (sidechain)
            chip = std::make_unique<velmar::SidechainChip> (
                param, [] { return -100.0f; }, [] { return false; });
        else
            chip = std::make_unique<velmar::LinkChip> (param, "linked", "unlinked");
        chip->setSize (sidechain ? velmar::SidechainChip::widthFor (38) : velmar::LinkChip::widthFor (38), 38);
    }

    // Both events carry pressedAt as the mouse-down position, so a release elsewhere reads as a
    // drag out.
    void release (juce::Point<float> at, juce::Point<float> pressedAt)
    {
        chip->mouseDown (mouseEvent (*chip, pressedAt, pressedAt));
        chip->mouseUp (mouseEvent (*chip, at, pressedAt));
    }

    void click (juce::Point<float> at) { release (at, at); }

    // Segment geometry at 38 pixels: 46 wide, 5 from the right edge, 2 apart.
    float onSegmentX() const { return (float) chip->getWidth() - 5.0f - 46.0f; }
    // With the side-chain chip at 38 pixels (243 wide), the on segment starts at x 192 and the off
    // segment at 144.
    float offSegmentX() const { return onSegmentX() - 2.0f - 46.0f; }

    // Declared before the chip, so it is built first and destroyed last, outliving the chip bound
    // to it.
    juce::AudioParameterBool param { juce::ParameterID { "sw", 1 }, "Switch", false };
    std::unique_ptr<juce::Component> chip;
};
} // namespace

TEST (Chips, ClicksSelectASegmentOrToggleAndOnlyRealChangesReachTheHost)
{
    enum Where
    {
        offSegment,
        onSegment,
        title,
        gapBetweenSegments,
        outside
    };
    struct Case
    {
        bool startOn;
        Where where;
        bool endOn;
    };
    // Per the table, a segment sets its own value, the title and the gap between segments toggle,
    // and a click outside leaves the value alone.
    const Case cases[] = {
        { false, offSegment, false }, { false, onSegment, true },
        { false, title, true },       { false, gapBetweenSegments, true },
        { true, offSegment, false },  { true, onSegment, true },
        { true, title, false },       { true, outside, true },
        { false, outside, false },
    };

    for (const auto sidechain : { true, false })
        for (const auto& c : cases)
        {
            ChipRig rig (sidechain);
            rig.param.setValueNotifyingHost (c.startOn ? 1.0f : 0.0f);
            // Attached after the starting value is set, so only what the click sends is recorded.
            HostEar host (rig.param);

            const auto y = 19.0f;
            juce::Point<float> at;
            switch (c.where)
            {
                // The other points: 45.5 lies just inside the on segment's 46-pixel width, the gap
                // point is one pixel into the 2-pixel gap, and outside is 3 pixels past the right
                // edge.
                case offSegment: at = { rig.offSegmentX(), y }; break; // left edge belongs to the segment
                case onSegment: at = { rig.onSegmentX() + 45.5f, y }; break;
                case title: at = { 90.0f, y }; break;
                case gapBetweenSegments: at = { rig.onSegmentX() - 1.0f, y }; break;
                case outside: at = { (float) rig.chip->getWidth() + 3.0f, y }; break;
            }
            rig.click (at);

            SCOPED_TRACE (std::string (sidechain ? "side-chain" : "link") + " chip, case "
                          + std::to_string (&c - cases));
            EXPECT_EQ (rig.param.get(), c.endOn);
            // A click that leaves the value as it was must send neither a gesture nor a value.
            if (c.startOn == c.endOn)
            {
                EXPECT_TRUE (host.gestures.empty());
                EXPECT_TRUE (host.values.empty());
            }
            else
            {
                // A real change reaches the host inside exactly one begin and end gesture pair.
                EXPECT_EQ (host.gestures, (std::vector<bool> { true, false }));
            }
        }
}

TEST (Chips, DraggingOutBeforeReleasingDoesNothing)
{
    for (const auto sidechain : { true, false })
    {
        ChipRig rig (sidechain);
        HostEar host (rig.param);
        // Pressed on the title and released below the 38-pixel chip, then pressed on the on
        // segment and released left of it: neither may change anything.
        rig.release ({ 90.0f, 45.0f }, { 90.0f, 19.0f });
        rig.release ({ -2.0f, 19.0f }, { rig.onSegmentX() + 10.0f, 19.0f });
        EXPECT_FALSE (rig.param.get());
        EXPECT_TRUE (host.gestures.empty());
    }
}

TEST (Chips, WidthsScaleWithTheStripHeight)
{
    // The widths are not simply proportional to height: 29 pixels give 186 for the side-chain chip
    // and 200 for the link chip.
    EXPECT_EQ (velmar::SidechainChip::widthFor (29), 186);
    EXPECT_EQ (velmar::LinkChip::widthFor (29), 200);
    EXPECT_EQ (velmar::SidechainChip::widthFor (38), 243);
}

TEST (LinkChip, FollowsTheParameterWithItsTooltipAndRings)
{
    ChipRig rig (false);
    auto& chip = dynamic_cast<velmar::LinkChip&> (*rig.chip);
    EXPECT_EQ (chip.getTooltip(), "unlinked");

    // The left ring's outline, at 38 pixels: centre (21 - 3.6, 19), radius 5.2.
    const juce::Point<float> ring (21.0f - 3.6f - 5.2f, 19.0f);
    const auto dark = pixelAt (velmar::test::snapshot (chip), ring);

    rig.param.setValueNotifyingHost (1.0f); // from the host, not a click
    EXPECT_EQ (chip.getTooltip(), "linked");
    const auto lit = pixelAt (velmar::test::snapshot (chip), ring);
    // The lit ring must read more than 80 steps bluer in the blue channel.
    EXPECT_GT (lit.getBlue(), dark.getBlue() + 80);
}

namespace
{
// The side-chain chip with scriptable sources, its status lamp read back from what it draws.
struct SidechainRig
{
    SidechainRig() { chip.setSize (velmar::SidechainChip::widthFor (38), 38); }

    juce::Colour lamp()
    {
        // Inside the lamp (radius 4.2 around (19, 19)), clear of its highlight.
        return pixelAt (velmar::test::snapshot (chip), { 20.5f, 20.5f });
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            chip.timerCallback();
    }

    juce::AudioParameterBool param { juce::ParameterID { "scExternal", 1 }, "Sidechain", false };
    float levelDb = -100.0f;
    bool present = false;
    // The sources read levelDb and present on every tick, so tests change them between ticks; both
    // are declared before the chip.
    velmar::SidechainChip chip { param, [this] { return levelDb; }, [this] { return present; } };
};
} // namespace

TEST (SidechainChip, LampIsDarkWhileInternalWhateverArrives)
{
    SidechainRig rig;
    rig.present = true;
    rig.levelDb = 0.0f;
    rig.ticks (3);
    // Even with a key signal at 0 dB, an internal side chain keeps the lamp at its dark colour.
    EXPECT_TRUE (sameColour (rig.lamp(), juce::Colour (0xff2a333c), 3));
    EXPECT_TRUE (rig.chip.getTooltip().startsWith ("Side-chain: OFF."));
}

TEST (SidechainChip, WithoutAKeySignalTheLampPulsesAmber)
{
    SidechainRig rig;
    rig.param.setValueNotifyingHost (1.0f);
    EXPECT_TRUE (rig.chip.getTooltip().startsWith ("Side-chain: EXTERNAL."));

    // Brightness follows 0.55 + 0.25 sin(0.12 n): brightest near tick 13, darkest near tick 39,
    // back to the start after about 52 ticks.
    const auto start = rig.lamp();
    EXPECT_GT (start.getRed(), start.getBlue() + 60); // amber
    rig.ticks (13);
    const auto bright = rig.lamp();
    // 26 more ticks reach tick 39, the darkest point.
    rig.ticks (26);
    const auto dim = rig.lamp();
    // 13 more reach tick 52, where 0.12 × 52 = 6.24 rad, just short of a full cycle, hence the
    // tolerance of 6.
    rig.ticks (13);
    const auto again = rig.lamp();
    EXPECT_GT (bright.getRed(), start.getRed() + 20);
    EXPECT_LT (dim.getRed(), start.getRed() - 20);
    EXPECT_TRUE (sameColour (again, start, 6));
}

TEST (SidechainChip, AKeySignalTurnsTheLampGreenFlashingOnPeaksAndSettlingAtAFloor)
{
    SidechainRig rig;
    rig.param.setValueNotifyingHost (1.0f);
    rig.present = true;
    rig.levelDb = -12.0f; // full scale of the lamp
    // A single tick at full scale is enough to flash.
    rig.ticks (1);
    const auto flash = rig.lamp();
    EXPECT_GT (flash.getGreen(), flash.getRed() + 60);

    rig.levelDb = -100.0f;
    rig.ticks (3);
    const auto falling = rig.lamp();
    rig.ticks (30);
    const auto resting = rig.lamp();
    rig.ticks (30);
    EXPECT_LT (falling.getGreen(), flash.getGreen() - 20);
    EXPECT_LT (resting.getGreen(), falling.getGreen() - 10);
    // 0x33 + 30 = 81 on the green channel.
    EXPECT_GT (resting.getGreen(), 0x33 + 30); // never falls to the dark lamp: at least 35 %
    // After 30 further ticks the lamp is unchanged: it has settled at its floor.
    EXPECT_EQ (rig.lamp(), resting);
}
