// Where the Standalone application's window opens: at a scale that fits a small screen, and
// never where its title bar cannot be reached.

#include <gtest/gtest.h>

#include "editor/WindowPlacement.h"

using velmar::reachableBounds;
using velmar::scaleToFit;

namespace
{
const juce::Point<int> panel { 1656, 271 };
const juce::Point<int> frame { 0, 30 }; // a title bar
constexpr float minScale = 0.6f, maxScale = 1.6f;

struct FitCase
{
    const char* name;
    int screenWidth, screenHeight;
    float stored, expected;
};

const FitCase fitCases[] = {
    { "a wide screen keeps the stored scale", 1920, 1080, 1.0f, 1.0f },
    { "a wide screen keeps a larger stored scale that fits", 2560, 1440, 1.5f, 1.5f },
    { "a laptop screen shrinks the panel to its width", 1366, 768, 1.0f, 1366.0f / 1656.0f },
    { "a stored scale too large for the screen shrinks to fit", 1920, 1080, 1.6f, 1920.0f / 1656.0f },
    { "a tiny screen gets the smallest panel, no smaller", 800, 600, 1.0f, 0.6f },
    { "a stored scale outside the limits is brought inside", 3840, 2160, 3.0f, 1.6f },
};
} // namespace

TEST (WindowPlacement, OpensAtAScaleThatFitsTheScreen)
{
    for (const auto& c : fitCases)
    {
        SCOPED_TRACE (c.name);
        const auto scale =
            scaleToFit ({ 0, 0, c.screenWidth, c.screenHeight }, frame, panel, c.stored, minScale, maxScale);
        EXPECT_NEAR (scale, c.expected, 1.0e-4f);
        EXPECT_GE (scale, minScale);
        EXPECT_LE (scale, maxScale);
    }
}

TEST (WindowPlacement, ASavedPositionOffScreenIsNotRestoredOffScreen)
{
    const juce::Rectangle<int> left { 0, 0, 1920, 1080 }, right { 1920, 0, 1280, 1024 };
    const juce::Array<juce::Rectangle<int>> both { left, right }, leftOnly { left };
    const juce::Rectangle<int> window { 2000, 100, 1024, 230 };
    constexpr int titleBar = 30;

    // On the second monitor while it is there.
    EXPECT_EQ (reachableBounds (window, both, left, titleBar), window);

    // Partly off the edge of a display it fits on: moved wholly onto it.
    EXPECT_EQ (reachableBounds (window.withX (-317), leftOnly, left, titleBar), window.withX (0));

    // The second monitor unplugged: centred on the first.
    const auto moved = reachableBounds (window, leftOnly, left, titleBar);
    EXPECT_EQ (moved.getCentre(), left.getCentre());
    EXPECT_EQ (moved.getWidth(), window.getWidth());

    // Above the top of the screen, title bar out of reach.
    EXPECT_TRUE (
        left.contains (reachableBounds (window.withPosition (100, -200), leftOnly, left, titleBar).getTopLeft()));

    // Larger than the screen: its title bar still on it.
    const auto huge = reachableBounds ({ 5000, 5000, 2650, 1200 }, leftOnly, left, titleBar);
    EXPECT_TRUE (left.contains (huge.getTopLeft()));
}
