/*
 * Updates the side-chain chip's level and its presence flag in the meter feed once per block. The
 * previous level is read back from the feed, so the feed holds the level between blocks, while
 * samplesSinceSignal is the monitor's own state. A connected bus yields the block's peak over its
 * used channels, but the level never drops more than 3 dB below the last block's value. A
 * disconnected bus only decays towards the floor.
 */
#include "plugin/SidechainMonitor.h"

namespace velmar
{
namespace
{
constexpr float fallPerBlockDb = 3.0f;
constexpr float presenceDb = -70.0f;
constexpr double holdSeconds = 2.0;
} // namespace

void SidechainMonitor::update (const juce::AudioBuffer<float>& buffer, const Routing& sc, int numSamples,
                               double sampleRate, MeterFeed& feed) noexcept
{
    constexpr auto floorDb = MeterFeed::silentSidechainDb;
    auto level = feed.sidechainLevelDb.load (std::memory_order_relaxed);

    if (sc.connected)
    {
        auto peak = 0.0f;
        for (int i = 0; i < sc.used; ++i)
            peak = std::max (peak, buffer.getMagnitude (sc.first + i, 0, numSamples));

        // Silence maps to the floor instead of taking log10 of zero.
        const auto peakDb = peak > 0.0f ? 20.0f * std::log10 (peak) : floorDb;
        if (peakDb > floorDb)
        {
            level = std::max (level - fallPerBlockDb, peakDb);
            // Only a peak above -70 dB resets the age: a peak at -80 dB still moves the meter but
            // lets the signal grow older.
            samplesSinceSignal = peakDb > presenceDb ? 0 : samplesSinceSignal + numSamples;
        }
        else
        {
            level = std::max (level - fallPerBlockDb, floorDb);
            samplesSinceSignal += numSamples;
        }
    }
    else
    {
        level = std::max (level - fallPerBlockDb, floorDb);
        // A bus that has channels but whose samples the host did not deliver still ages the signal.
        if (sc.layoutChannels > 0 && sc.used == 0 && numSamples > 0)
            samplesSinceSignal += numSamples;
    }

    feed.sidechainLevelDb.store (level, std::memory_order_relaxed);

    // The hold is in samples, for example 96000 at 48 kHz; a rate of 0 falls back to that same
    // count.
    const auto hold = sampleRate > 0.0 ? (juce::int64) (holdSeconds * sampleRate) : juce::int64 (96000);
    feed.sidechainPresent.store (sc.connected && samplesSinceSignal < hold, std::memory_order_relaxed);
}
} // namespace velmar
