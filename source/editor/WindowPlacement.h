#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velmar
{
// Where and how large a window holding the panel opens. Plain geometry on the framework's
// rectangles, so that it can be checked without a display.

// The editor scale at which the window fits `available` (a display's usable area): `stored`
// when the window fits at it, else the largest scale that fits, but never below `minScale`
// (the editor's own limit; a screen smaller than that gets the smallest panel). `frame` is what
// the window adds around the editor (title bar, borders); `logical` the editor's size at scale 1.
float scaleToFit (juce::Rectangle<int> available, juce::Point<int> frame, juce::Point<int> logical, float stored,
                  float minScale, float maxScale);

// `window` where it is when its title bar can be grabbed on one of `areas` (all of its height and
// enough of its width on one display), else centred on `primary`; then moved wholly onto that
// display where it fits, or with its top-left corner on it where it does not. A position saved on
// a monitor that has since gone, or a bad value in the settings file, would otherwise open the
// window where nobody can reach it.
juce::Rectangle<int> reachableBounds (juce::Rectangle<int> window, const juce::Array<juce::Rectangle<int>>& areas,
                                      juce::Rectangle<int> primary, int titleBarHeight);
} // namespace velmar
