#pragma once

#include <juce_core/juce_core.h>

namespace velmar::render
{
// The framework's WAV writer gives 32-bit float files the 16-byte format chunk of integer PCM.
// Readers expect more of WAVE_FORMAT_IEEE_FLOAT, as of every format other than PCM: an 18-byte
// format chunk whose last field (cbSize, here 0) says it has no extension, and a 'fact' chunk
// with the number of sample frames; some readers warn, some refuse the file. The writer reserves
// 52 bytes of padding ('JUNK') in front of its format chunk, room enough to rewrite the two in
// place without moving the audio or the metadata after them.
//
// Rewrites a float WAV the framework wrote that way; leaves any other file alone and returns
// false for it (an RF64 file has no padding left, and is valid as it is).
bool completeFloatWavHeader (const juce::File&);
} // namespace velmar::render
