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
    const F8 threshold = broadcast8 (thresholdDb), slope = broadcast8 (slopeValue);
    const F8 halfKnee = broadcast8 (0.5f * kneeDb), minusHalfKnee = broadcast8 (-0.5f * kneeDb);
    // slope / (2 knee) as one factor, and a multiply instead of a divide: an ulp of a fraction of
    // a dB.
    const F8 kneeScale = broadcast8 (kneeDb != 0.0f ? slopeValue / (2.0f * kneeDb) : 0.0f);
    const F8 zero = broadcast8 (0.0f), floor = broadcast8 (floorDb);

    for (int i = 0; i < subBlock; i += 8)
    {
        const F8 level = maxOf (fastmath::decibelsOfPositive (load8 (offsetLevel + i)), floor);
        const F8 x = level - threshold;

        if constexpr (Hard)
        {
            store (reduction + i, slope * maxOf (x, zero));
        }
        else
        {
            // 2x >= knee is x >= knee / 2, both exact.
            const F8 u = x + halfKnee;
            const F8 inKnee = u * u * kneeScale;
            const F8 r =
                select (greaterEqual (x, halfKnee), slope * x, select (lessEqual (x, minusHalfKnee), zero, inKnee));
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
        simd::wide ([] (auto... args) { curve<true> (args...); }, reductionDb, offsetLevel, thresholdDb, slope, kneeDb);
    else
        simd::wide ([] (auto... args) { curve<false> (args...); }, reductionDb, offsetLevel, thresholdDb, slope,
                    kneeDb);
}
} // namespace velmar::dsp
