#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "model/MeterFeed.h"

namespace velmar
{
// Follows the side-chain input for the panel's chip: a level that rises at once and falls 3 dB a
// block, and whether a real signal arrived within the last two seconds. Audio thread only.
class SidechainMonitor
{
public:
    // Where the side-chain bus sits in the current block's buffer.
    struct Routing
    {
        int layoutChannels = 0; // channels of the side-chain bus in the current layout
        int first = 0; // its first channel's index in the process buffer
        int used = 0; // channels keyed from, at most two
        bool connected = false;
    };

    void update (const juce::AudioBuffer<float>&, const Routing&, int numSamples, double sampleRate,
                 MeterFeed&) noexcept;

private:
    // Starts far in the past so that a fresh instance reports no side-chain signal.
    juce::int64 samplesSinceSignal = juce::int64 (1) << 30;
};
} // namespace velmar
