#pragma once

#include <atomic>

// Published by the audio thread at the end of every non-empty block, read by the editor's timer.
// Each field is independent: a reader may see values of different blocks, which the meters do
// not mind.
struct ChannelFeed
{
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<float> gateGain { 1.0f };
};
