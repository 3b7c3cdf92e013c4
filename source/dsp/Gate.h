#pragma once

// The downward gate of one channel. A peak follower with a 10 ms fall reads the channel's own
// input; above the threshold the gate opens (its gain rises towards 1 with a 0.5 ms time
// constant), in the 2 dB band below the threshold it keeps doing what it did, and below the band
// it closes: the gain falls 80 dB per gate-rate period, in equal steps in dB, and then drops to
// exactly 0. One step per sample, inlined into the engine's serial loop.

#include "FastMath.h"
#include "Levels.h"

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

    struct State
    {
        float level = 0.0f; // the follower, linear
        float gain = 1.0f;
        bool open = true;
        // While a closing ramp runs, where it stands in dB: each step goes on from there rather
        // than from the logarithm of the gain. Double, so a ramp of 384000 steps (2 s at 192 kHz)
        // still falls in equal steps.
        double rampDb = 0.0;
        bool ramping = false;
    };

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

    // One sample of the rectified input; returns the gain for that sample.
    float step (State& s, float input) const noexcept
    {
        const float fallen = followCoeff * s.level;
        s.level = input < fallen ? fallen : input;
        const float offsetLevel = s.level + levelOffset;

        bool opening;
        if (! enabled || offsetLevel >= openFrom)
            opening = s.open = true;
        else if (offsetLevel >= holdFrom)
            opening = s.open;
        else
            opening = s.open = false;

        if (opening)
        {
            s.ramping = false;
            if (s.gain != 1.0f) // 1 is a fixed point of the opening step
                s.gain = 1.0f - (1.0f - s.gain) * openCoeff;
        }
        else if (s.gain != 0.0f) // and 0 of the closing one
        {
            if (s.ramping)
                continueRamp (s, closeStepDb);
            else
                startRamp (s, closeStepDb);
        }
        return s.gain;
    }

    // The first step down a closing ramp, from the dB of the gain where it starts (log10f, and
    // powf for the gain). Out of line, as it runs once per ramp.
    static void startRamp (State& s, float stepDb) noexcept;

    // Every further step goes on from the ramp's own dB, so the ramp falls in exactly equal steps
    // and drops to 0 at the step that reaches -80 dB; taking the logarithm of the float gain anew
    // at each step would drift (a tenth of a dB, hundreds of samples early at the slowest rates).
    // The vector exponential turns it into a gain, a few ulps from powf.
    static void continueRamp (State& s, float stepDb) noexcept
    {
        s.rampDb -= static_cast<double> (stepDb);
        s.gain = s.rampDb > -80.0 ? fastmath::gainOfDb (static_cast<float> (s.rampDb)) : 0.0f;
    }

private:
    bool enabled = false;
    float openFrom = 0.0f, holdFrom = 0.0f;
    float closeStepDb = 0.0f;
    float followCoeff = 0.0f, openCoeff = 0.0f;
};
} // namespace velmar::dsp
