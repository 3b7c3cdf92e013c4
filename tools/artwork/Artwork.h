#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The panel's pictures, drawn from the same position tables the editor places its controls by.
// Everything is deterministic (fixed noise seeds, no clocks), so a rerun rewrites identical files.
namespace velmar::artwork
{
struct Picture
{
    juce::String fileName;
    juce::Image image; // Image::RGB for opaque pictures, Image::ARGB for those with transparency
};

enum class ButtonLight
{
    unlit,
    red,
    green
};
enum class LedColour
{
    red,
    yellow,
    green
};

juce::Image makeFaceplate();
juce::Image makeButton (ButtonLight light);
juce::Image makeRocker (bool on);
juce::Image makeLed (LedColour colour);
juce::Image makeLinkLamp();

// All ten pictures with their file names.
std::vector<Picture> makeAll();

// The Standalone application's icon for desktops and software centres, drawn with the panel's
// own metal, knob and LEDs rather than cut from the wide faceplate, which shrinks to nothing
// in a square.
constexpr int iconSize = 256;
Picture makeIcon();
} // namespace velmar::artwork
