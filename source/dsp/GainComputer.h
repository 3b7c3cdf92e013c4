#pragma once

// The compressor's static curve: gain reduction in dB from a level, for a threshold, a slope
// (1 - 1/ratio) and a knee. With a hard knee the reduction is slope * max(x, 0), x being the level
// over the threshold; a soft knee of width w joins 0 below x = -w/2 to slope * x above x = +w/2
// with the parabola slope * (x + w/2)^2 / (2w), which meets both lines with their own gradient.

#include "SubBlock.h"

namespace velmar::dsp
{
class GainComputer
{
public:
    GainComputer() = default;
    GainComputer (float thresholdDbfs, float slopeValue, float kneeWidthDb) noexcept
        : GainComputer (thresholdDbfs, slopeValue, kneeWidthDb, quietBelowFor (thresholdDbfs, kneeWidthDb))
    {}

    // With the boundary already found for this threshold and knee (callers keep it across blocks).
    GainComputer (float thresholdDbfs, float slopeValue, float kneeWidthDb, float quietLevelFound) noexcept;

    // The offset level (level + levelOffset) below which the curve gives exactly no reduction: the
    // lower end of the knee, less a margin that covers the error of the fast logarithm. A block
    // whose loudest level lies below it can skip the curve. 0 when no level is that quiet.
    static float quietBelowFor (float thresholdDbfs, float kneeDb) noexcept;

    float quietBelow() const noexcept { return quietLevel; }
    bool neverReduces() const noexcept { return slope == 0.0f; } // 1:1

    // Reduction in dB of each of a whole sub-block of offset levels.
    void process (Kernels kernels, float* reductionDb, const float* offsetLevel) const noexcept;

    bool sameCurve (const GainComputer& other) const noexcept
    {
        return thresholdDb == other.thresholdDb && slope == other.slope && kneeDb == other.kneeDb;
    }

private:
    float thresholdDb = 0.0f, slope = 0.0f, kneeDb = 0.0f;
    float quietLevel = 0.0f;
};
} // namespace velmar::dsp
