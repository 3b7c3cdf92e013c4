#pragma once

#include <array>
#include <atomic>

namespace velmar
{
// What the audio thread publishes for the editor: per channel the gain reduction and gate gain
// at the end of every non-empty block, and the side-chain's level and presence. Each field is
// independent: a reader may see values of different blocks, which the meters do not mind.
struct ChannelFeed
{
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<float> gateGain { 1.0f };
};

struct MeterFeed
{
    static constexpr float silentSidechainDb = -120.0f;

    std::array<ChannelFeed, 2> channels; // index 0 = channel A
    std::atomic<float> sidechainLevelDb { silentSidechainDb };
    std::atomic<bool> sidechainPresent { false };
};
} // namespace velmar
