#include "Gate.h"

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

[[gnu::noinline]] void Gate::startRamp (State& s, float stepDb) noexcept
{
    const float start = s.gain == 0.0f ? -100.0f : 20.0f * std::log10 (s.gain);
    s.rampDb = static_cast<double> (start < -100.0f ? -100.0f : start) - static_cast<double> (stepDb);
    s.ramping = true;
    s.gain = s.rampDb > -80.0 ? std::pow (10.0f, static_cast<float> (s.rampDb) / 20.0f) : 0.0f;
}
} // namespace velmar::dsp
