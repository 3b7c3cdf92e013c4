#include "Gate.h"

#include "SubBlock.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace velmar::dsp
{
namespace
{
std::int32_t bitsOf (float v) noexcept
{
    std::int32_t i;
    std::memcpy (&i, &v, sizeof i);
    return i;
}

float floatOf (std::int32_t i) noexcept
{
    float v;
    std::memcpy (&v, &i, sizeof v);
    return v;
}

// The gate's level of an offset level, exactly as the per-sample formulation computes it.
float gateLevelDb (float offsetLevel) noexcept
{
    const float level = 20.0f * std::log10 (offsetLevel);
    return level <= floorDb ? floorDb : level;
}

// Smallest float s >= levelOffset for which passes(s) holds, assuming passes() is monotonic;
// 0 when every level passes and +inf when none does. Positive floats order like their bits,
// so the search runs over the bit patterns.
template <typename Predicate>
float smallestPassing (Predicate passes, double guess) noexcept
{
    if (passes (levelOffset))
        return 0.0f;
    if (! passes (FLT_MAX))
        return INFINITY;

    std::int64_t no = bitsOf (levelOffset); // passes() is false here...
    std::int64_t yes = bitsOf (FLT_MAX); // ...and true here
    const auto test = [&] (std::int64_t bits) { return passes (floatOf (static_cast<std::int32_t> (bits))); };

    const float clampedGuess =
        static_cast<float> (std::clamp (guess, static_cast<double> (levelOffset), static_cast<double> (FLT_MAX)));
    const std::int64_t start = bitsOf (clampedGuess);

    // Gallop outwards from the guess (normally one ulp is enough), then bisect.
    if (start > no && start < yes)
    {
        if (test (start))
        {
            yes = start;
            for (std::int64_t step = 1; yes - step > no; step *= 4)
            {
                if (! test (yes - step))
                {
                    no = yes - step;
                    break;
                }
                yes -= step;
            }
        }
        else
        {
            no = start;
            for (std::int64_t step = 1; no + step < yes; step *= 4)
            {
                if (test (no + step))
                {
                    yes = no + step;
                    break;
                }
                no += step;
            }
        }
    }

    while (yes - no > 1)
    {
        const std::int64_t mid = no + (yes - no) / 2;
        (test (mid) ? yes : no) = mid;
    }
    return floatOf (static_cast<std::int32_t> (yes));
}
} // namespace

Gate::Thresholds Gate::thresholdsFor (float thresholdDbfs) noexcept
{
    const float bandBottom = thresholdDbfs - 2.0f;
    Thresholds t;
    t.openFrom = smallestPassing ([thresholdDbfs] (float v) { return gateLevelDb (v) > thresholdDbfs; },
                                  std::pow (10.0, static_cast<double> (thresholdDbfs) / 20.0));
    t.holdFrom = smallestPassing ([bandBottom] (float v) { return gateLevelDb (v) >= bandBottom; },
                                  std::pow (10.0, static_cast<double> (bandBottom) / 20.0));
    return t;
}

[[gnu::noinline]] void Gate::startRamp (GateState& s) noexcept
{
    const float start = s.gain == 0.0f ? -100.0f : 20.0f * std::log10 (s.gain);
    s.rampDb = static_cast<double> (start < -100.0f ? -100.0f : start);
    s.ramping = true;
}

void Gate::closingRamp (Kernels kernels, GateState& s, float* gainOut, int n) const noexcept
{
    if (s.gain == 0.0f)
    {
        std::fill (gainOut, gainOut + n, 0.0f);
        return;
    }
    if (! s.ramping)
        startRamp (s);

    // The positions in double are exact (see rampEndDb), so the k-th one is the start less k steps
    // whether stepped to or computed at once; the gains follow eight at a time.
    alignas (32) float positions[block::subBlockSize];
    const double start = s.rampDb, step = static_cast<double> (closeStepDb);
    const auto position = [start, step] (int k) { return start - static_cast<double> (k) * step; };

    int open = n; // samples before the gain reaches 0
    if (position (n) <= rampEndDb)
    {
        const double estimate = (start - rampEndDb) / step; // then corrected by the exact test
        open = estimate > 0.0 ? (estimate < n ? static_cast<int> (estimate) : n) : 0;
        while (open > 0 && position (open) <= rampEndDb)
            --open;
        while (open < n && position (open + 1) > rampEndDb)
            ++open;
    }
    for (int i = 0; i < open; ++i)
        positions[i] = static_cast<float> (position (i + 1));
    for (int i = open; i % block::groupSize != 0; ++i)
        positions[i] = 0.0f; // the last group's unused lanes, read but not stored

    simd::wide (
        kernels,
        [] (auto lanes, const float* dB, float* gains, int count) {
            using namespace simd;
            using V = typename decltype (lanes)::Vector;
            for (int i = 0; i < count; i += block::groupSize)
            {
                const auto gain = fastmath::gainOfReductionDb (-V::load (dB + i));
                if (i + block::groupSize <= count)
                    store (gains + i, gain);
                else
                    block::storeGroup (gains, block::ShortGroup { i, count - i }, gain);
            }
        },
        positions, gainOut, open);

    if (open < n)
    {
        std::fill (gainOut + open, gainOut + n, 0.0f);
        s.gain = 0.0f;
        s.rampDb = position (open + 1); // the step that ends the ramp
    }
    else
    {
        s.gain = gainOut[n - 1];
        s.rampDb = position (n);
    }
}

void Gate::gains (Kernels kernels, GateState& s, const float* levels, float* gainOut, int n) const noexcept
{
    float lowest, highest;
    block::extremesOf (levels, n, lowest, highest);
    gains (kernels, s, levels, lowest, highest, gainOut, n);
}

void Gate::gains (Kernels kernels, GateState& s, const float* levels, float lowest, float highest, float* gainOut,
                  int n) const noexcept
{
    // Adding the offset keeps the order, so the extremes decide for every sample.
    const float lowestOffset = lowest + levelOffset, highestOffset = highest + levelOffset;

    const bool staysOpen = ! enabled || lowestOffset >= openFrom || lowestOffset >= holdFrom;
    if (s.open && staysOpen)
    {
        s.ramping = false;
        // The opening step comes to rest at 1 or, in float, a few ulps below it.
        if (s.gain == 1.0f - (1.0f - s.gain) * openCoeff)
        {
            std::fill (gainOut, gainOut + n, s.gain);
            return;
        }
        float gain = s.gain;
        for (int i = 0; i < n; ++i)
            gainOut[i] = gain = 1.0f - (1.0f - gain) * openCoeff;
        s.gain = gain;
        return;
    }
    if (! s.open && enabled && highestOffset < openFrom)
    {
        closingRamp (kernels, s, gainOut, n);
        return;
    }

    GateState local = s; // in registers, not behind a reference the outputs might alias
    for (int i = 0; i < n; ++i)
        gainOut[i] = gainAt (local, levels[i]);
    s = local;
}
} // namespace velmar::dsp
