#include "GainComputer.h"

#include "FastMath.h"
#include "Levels.h"

#include <cmath>

namespace velmar::dsp
{
using namespace block;

namespace
{
template <bool Hard>
void curve (float* reduction, const float* offsetLevel, float thresholdDb, float slopeValue, float kneeDb) noexcept
{
    using namespace simd;
    const F4 threshold = broadcast (thresholdDb), slope = broadcast (slopeValue);
    const F4 knee = broadcast (kneeDb), minusKnee = broadcast (-kneeDb);
    const F4 halfKnee = broadcast (0.5f * kneeDb);
    // A multiply by the reciprocal instead of a divide: an ulp of a fraction of a dB.
    const F4 inverseTwiceKnee = broadcast (kneeDb != 0.0f ? 1.0f / (2.0f * kneeDb) : 0.0f);
    const F4 two = broadcast (2.0f), zero = broadcast (0.0f), floor = broadcast (floorDb);

    for (int i = 0; i < subBlock; i += 4)
    {
        const F4 level = maxOf (fastmath::decibelsOfPositive (load (offsetLevel + i)), floor);
        const F4 x = level - threshold;

        if constexpr (Hard)
        {
            store (reduction + i, slope * maxOf (x, zero));
        }
        else
        {
            const F4 u = x + halfKnee;
            const F4 inKnee = slope * u * u * inverseTwiceKnee;
            const F4 twoX = two * x;
            const F4 r =
                select (greaterEqual (twoX, knee), slope * x, select (lessEqual (twoX, minusKnee), zero, inKnee));
            store (reduction + i, r);
        }
    }
}
} // namespace

GainComputer::GainComputer (float thresholdDbfs, float slopeValue, float kneeWidthDb, float quietLevelFound) noexcept
    : thresholdDb (thresholdDbfs), slope (slopeValue), kneeDb (kneeWidthDb), quietLevel (quietLevelFound)
{}

float GainComputer::quietBelowFor (float thresholdDbfs, float kneeDb) noexcept
{
    // The curve is continuous at the knee's lower end, so the margin only has to cover the
    // approximation error of the level, not a jump.
    const bool hardKnee = kneeDb == 0.0f;
    const double kneeStartDb =
        static_cast<double> (thresholdDbfs) - (hardKnee ? 0.0 : 0.5 * static_cast<double> (kneeDb));
    return kneeStartDb > static_cast<double> (floorDb) + 1.0
        ? static_cast<float> (std::pow (10.0, kneeStartDb / 20.0) * (1.0 - 1e-5))
        : 0.0f;
}

void GainComputer::process (float* reductionDb, const float* offsetLevel) const noexcept
{
    if (kneeDb == 0.0f)
        curve<true> (reductionDb, offsetLevel, thresholdDb, slope, kneeDb);
    else
        curve<false> (reductionDb, offsetLevel, thresholdDb, slope, kneeDb);
}
} // namespace velmar::dsp
