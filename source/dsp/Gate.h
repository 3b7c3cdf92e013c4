#pragma once

// The downward gate of one channel. A peak follower with a 10 ms fall reads the channel's own
// input; above the threshold the gate opens (its gain rises towards 1 with a 0.5 ms time
// constant), in the 2 dB band below the threshold it keeps doing what it did, and below the band
// it closes: the gain falls 80 dB per gate-rate period, in equal steps in dB, and then drops to
// exactly 0. The engine runs the follower in its serial loop, sample by sample, and then takes the
// gains of each sub-block from the follower's levels (gains()).

#include "EngineTypes.h"
#include "FastMath.h"
#include "Levels.h"
#include "MaxAffine.h"

namespace velmar::dsp
{
class Gate
{
public:
    // The gate's decisions in the linear domain. A level computed even slightly differently from
    // 20 * log10f (level + levelOffset) could flip a decision and change the audio audibly, so each
    // decision is "offset level >= a float" with that float the exact boundary of the log10f
    // formulation.
    struct Thresholds
    {
        float openFrom = 0.0f; // the smallest offset level whose log10f level is above the threshold
        float holdFrom = 0.0f; // the smallest offset level whose log10f level is in the band
    };

    // Finds the boundaries by probing log10f around the analytic value; cheap enough per settings
    // change, not per block, so callers keep the result.
    static Thresholds thresholdsFor (float thresholdDbfs) noexcept;

    Gate() = default;
    // A disabled gate is open whatever the level. stepDb: see closeStepFor; the coefficients as from
    // coefficientFor (10 ms for the follower's fall, 0.5 ms for the opening).
    Gate (bool isEnabled, Thresholds thresholds, float stepDb, float followerCoeff, float openingCoeff) noexcept
        : enabled (isEnabled), openFrom (thresholds.openFrom), holdFrom (thresholds.holdFrom), closeStepDb (stepDb),
          followCoeff (followerCoeff), openCoeff (openingCoeff)
    {}

    // The dB fallen per sample while closing: 80 dB per gate-rate period.
    static float closeStepFor (float rateSeconds, double sampleRate) noexcept
    {
        return static_cast<float> (80.0 / (static_cast<double> (rateSeconds) * sampleRate));
    }

    // The follower as a lane of a MaxAffine recurrence: max (c * level, input), an instant rise
    // and the 10 ms fall.
    MaxAffine::Lane followerLane() const noexcept { return { followCoeff, 0.0f, 0.0f, 1.0f, 1.0f }; }

    // The gain after one sample whose follower stands at `level`.
    float gainAt (GateState& s, float level) const noexcept
    {
        const float offsetLevel = level + levelOffset;

        // Above the threshold the gate opens, in the band it keeps what it did, below it closes.
        const bool above = ! enabled || offsetLevel >= openFrom;
        const bool inBand = offsetLevel >= holdFrom;
        s.open = above || (inBand && s.open);

        if (s.open)
        {
            s.ramping = false;
            s.gain = 1.0f - (1.0f - s.gain) * openCoeff; // 1 stays exactly 1
        }
        else if (s.gain != 0.0f) // 0 is where the closing ramp ends
        {
            if (! s.ramping)
                startRamp (s);
            s.rampDb -= static_cast<double> (closeStepDb);
            s.gain = s.rampDb > rampEndDb ? fastmath::gainOfDb (static_cast<float> (s.rampDb)) : 0.0f;
        }
        return s.gain;
    }

    // One sample of the rectified input; returns the gain for that sample.
    float step (GateState& s, float input) const noexcept
    {
        s.level = MaxAffine::step (followerLane(), s.level, input);
        return gainAt (s, s.level);
    }

    // The gains of n samples (n <= 64) from the follower's levels over them, as gainAt() one by one
    // would give them. A gate that stays open (at rest or on its way there), stays shut, or stays
    // on its closing ramp throughout (the usual cases) takes no decision per sample, and a ramp's
    // gains are computed eight at a time. The levels' extremes decide which case it is.
    void gains (Kernels kernels, GateState& s, const float* levels, float lowest, float highest, float* gainOut,
                int n) const noexcept;
    // The same, finding the levels' extremes first.
    void gains (Kernels kernels, GateState& s, const float* levels, float* gainOut, int n) const noexcept;

    bool operator== (const Gate& o) const noexcept
    {
        return enabled == o.enabled && openFrom == o.openFrom && holdFrom == o.holdFrom && closeStepDb == o.closeStepDb
            && followCoeff == o.followCoeff && openCoeff == o.openCoeff;
    }

private:
    bool enabled = false;
    float openFrom = 0.0f, holdFrom = 0.0f;
    float closeStepDb = 0.0f;
    float followCoeff = 0.0f, openCoeff = 0.0f;

    // The closing ramp carries its own dB from step to step, so it falls in exactly equal steps
    // and drops to 0 at the step that reaches -80 dB; taking the logarithm of the float gain anew
    // at each step would drift (a tenth of a dB, hundreds of samples early at the slowest rates).
    // Its positions are exact in double (a float start less whole steps of a float size), so they
    // do not depend on how the ramp is split into blocks or on which path computes them; the
    // vector exponential turns them into gains, a few ulps from powf.
    static constexpr double rampEndDb = -80.0;

    // The ramp's position before its first step, from the gain it starts at (a log10f). Out of
    // line, as it runs once per ramp.
    static void startRamp (GateState& s) noexcept;
    void closingRamp (Kernels kernels, GateState& s, float* gainOut, int n) const noexcept;
};
} // namespace velmar::dsp
