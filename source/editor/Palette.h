#pragma once

#include <juce_graphics/juce_graphics.h>

// The four colours the preset strip, its chips and the look-and-feel share. Internal linkage on
// purpose: each translation unit gets its own copy of these tiny constants.
namespace velmar
{
namespace
{
const juce::Colour text { 0xffe9eef2 }; // bright text
const juce::Colour dim { 0xff8d9aa6 }; // dimmed text
const juce::Colour accent { 0xff9fbad6 }; // highlights and outlines
const juce::Colour line { 0xff364554 }; // hairlines and borders
} // namespace
} // namespace velmar
