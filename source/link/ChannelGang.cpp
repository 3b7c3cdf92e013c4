#include "link/ChannelGang.h"

#include <cmath>

namespace velmar
{
namespace
{
bool differs (float a, float b) { return std::abs (a - b) > ChannelGang::tolerance; }
} // namespace

ChannelGang::ChannelGang (std::function<bool()> linked, std::vector<Pair> parameterPairs)
    : isLinked (std::move (linked)), pairs (std::move (parameterPairs)), lastValues (pairs.size(), { 0.0f, 0.0f })
{
    // The values it is made with are the ones it starts from, so a value set after construction
    // but before the first tick is a move like any other. An LV2 host sets its ports after
    // instantiating, and they reach the parameters with the first block, which may well come
    // after the first tick or before it; either way channel B follows what was set on A.
    reread();
    wasLinked = isLinked();
    startTimer (periodMs);
}

ChannelGang::~ChannelGang() { stopTimer(); }

// The order of the two steps in suspend() and resume() matters: a tick that finds the count back
// at zero must also find the flag, so it re-reads the values written meanwhile instead of
// mirroring them.
void ChannelGang::suspend()
{
    const std::lock_guard<std::recursive_mutex> waitForTick (tickLock);
    suspendCount.fetch_add (1);
    resyncPending.store (true);
}

void ChannelGang::resume()
{
    resyncPending.store (true);
    suspendCount.fetch_sub (1);
}

void ChannelGang::set (juce::RangedAudioParameter& parameter, float value)
{
    if (! differs (parameter.getValue(), value))
        return;

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}

void ChannelGang::timerCallback() { tick(); }

void ChannelGang::reread()
{
    for (size_t i = 0; i < pairs.size(); ++i)
        lastValues[i] = { pairs[i].first->getValue(), pairs[i].second->getValue() };
}

void ChannelGang::tick()
{
    const std::lock_guard<std::recursive_mutex> noSuspensionStartsMeanwhile (tickLock);
    if (suspendCount.load() > 0)
        return;

    if (resyncPending.exchange (false))
    {
        reread();
        wasLinked = isLinked();
        return;
    }

    const bool linked = isLinked();
    if (! linked)
    {
        wasLinked = false;
        reread();
        return;
    }

    if (! wasLinked)
    {
        // Link has just been switched on by hand: B takes A's settings once.
        for (auto& [a, b] : pairs)
            set (*b, a->getValue());
    }
    else
    {
        for (size_t i = 0; i < pairs.size(); ++i)
        {
            auto& [pa, pb] = pairs[i];
            const auto a = pa->getValue();
            const auto b = pb->getValue();
            const bool aMoved = differs (a, lastValues[i].first);
            const bool bMoved = differs (b, lastValues[i].second);

            if (aMoved && ! bMoved)
                set (*pb, a);
            else if (bMoved && ! aMoved)
                set (*pa, b);
            else if (aMoved && bMoved && differs (a, b))
                set (*pb, a); // both touched between two polls: channel A wins
        }
    }

    wasLinked = true;
    reread();
}
} // namespace velmar
