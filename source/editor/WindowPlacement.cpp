#include "editor/WindowPlacement.h"

namespace velmar
{
float scaleToFit (juce::Rectangle<int> available, juce::Point<int> frame, juce::Point<int> logical, float stored,
                  float minScale, float maxScale)
{
    const auto wanted = juce::jlimit (minScale, maxScale, stored);
    if (logical.x <= 0 || logical.y <= 0)
        return wanted;

    const auto fitsWidth = (float) (available.getWidth() - frame.x) / (float) logical.x;
    const auto fitsHeight = (float) (available.getHeight() - frame.y) / (float) logical.y;
    const auto largest = juce::jmin (fitsWidth, fitsHeight);
    return largest >= wanted ? wanted : juce::jlimit (minScale, maxScale, largest);
}

juce::Rectangle<int> reachableBounds (juce::Rectangle<int> window, const juce::Array<juce::Rectangle<int>>& areas,
                                      juce::Rectangle<int> primary, int titleBarHeight)
{
    // Enough of the title bar to grab it, and all of its height, so that it can be dragged back.
    const auto titleBar = window.withHeight (juce::jmax (1, titleBarHeight));
    const auto grabWidth = juce::jmin (100, window.getWidth());

    auto placed = window.withCentre (primary.getCentre());
    auto area = primary;
    for (const auto& candidate : areas)
    {
        const auto overlap = candidate.getIntersection (titleBar);
        if (overlap.getHeight() == titleBar.getHeight() && overlap.getWidth() >= grabWidth)
        {
            placed = window;
            area = candidate;
            break;
        }
    }

    // Then wholly on that display where it fits; a window larger than the display keeps its
    // top-left corner, and so its title bar, on it.
    placed.setX (
        juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - placed.getWidth()), placed.getX()));
    placed.setY (
        juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - placed.getHeight()), placed.getY()));
    return placed;
}
} // namespace velmar
