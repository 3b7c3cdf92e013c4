#include "GainComputer.h"

#include "FastMath.h"
#include "Levels.h"

#include <cmath>

namespace velmar::dsp
{
using namespace block;

namespace
{
template <bool Hard, typename Lanes>
void curve (Lanes, float* reduction, const float* offsetLevel, float thresholdDb, float slopeValue,
            float kneeDb) noexcept
{
    using namespace simd;
    using V = typename Lanes::Vector;
    const V threshold = V::broadcast (thresholdDb), slope = V::broadcast (slopeValue);
    const V halfKnee = V::broadcast (0.5f * kneeDb), minusHalfKnee = V::broadcast (-0.5f * kneeDb);
    // slope / (2 knee) as one factor, and a multiply instead of a divide: an ulp of a fraction of
    // a dB.
    const V kneeScale = V::broadcast (kneeDb != 0.0f ? slopeValue / (2.0f * kneeDb) : 0.0f);
    const V zero = V::broadcast (0.0f), floor = V::broadcast (floorDb);

    for (int i = 0; i < subBlockSize; i += groupSize)
    {
        const V level = maxOf (fastmath::decibelsOfPositive (V::load (offsetLevel + i)), floor);
        const V x = level - threshold;

        if constexpr (Hard)
        {
            store (reduction + i, slope * maxOf (x, zero));
        }
        else
        {
            // 2x >= knee is x >= knee / 2, both exact.
            const V u = x + halfKnee;
            const V inKnee = u * u * kneeScale;
            const V r =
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

void GainComputer::process (Kernels kernels, float* reductionDb, const float* offsetLevel) const noexcept
{
    if (kneeDb == 0.0f)
        simd::wide (
            kernels, [] (auto... args) { curve<true> (args...); }, reductionDb, offsetLevel, thresholdDb, slope,
            kneeDb);
    else
        simd::wide (
            kernels, [] (auto... args) { curve<false> (args...); }, reductionDb, offsetLevel, thresholdDb, slope,
            kneeDb);
}
} // namespace velmar::dsp
