#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velmar::render
{
inline constexpr double demoSampleRate = 48000.0;
inline constexpr double demoSeconds = 8.0;
inline constexpr int demoBitsPerSample = 24;

// Four bars of a drum-like pattern at 120 BPM (kick, snare, off-beat hi-hats, a louder accent
// every fourth bar and a quiet ghost note) over a steady noise floor at -72 dBFS RMS (-54 dBu).
// The hits peak at -3 dBFS so the default threshold compresses them; the floor between hits is
// what a gate closes on. The two channels carry the same hits panned a little apart, so linked
// and unlinked settings differ. Always the same samples: the noise comes from a fixed seed.
juce::AudioBuffer<float> makeDemoSignal();
} // namespace velmar::render
