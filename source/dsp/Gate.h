#pragma once

// The downward gate of one channel. A peak follower with a 10 ms fall reads the channel's own
// input; above the threshold the gate opens (its gain rises towards 1 with a 0.5 ms time
// constant), in the 2 dB band below the threshold it keeps doing what it did, and below the band
// it closes: the gain falls 80 dB per gate-rate period, in equal steps in dB, and then drops to
// exactly 0. One step per sample, inlined into the engine's serial loop.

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
            if (s.gain != 1.0f) // 1 is a fixed point of the opening step
                s.gain = 1.0f - (1.0f - s.gain) * openCoeff;
        }
        else if (s.gain != 0.0f) // and 0 of the closing one
        {
            s.gain = closingStep (s.gain, closeStepDb);
        }
        return s.gain;
    }

    // One step down the closing ramp. It keeps the log10f / powf round trip, whose rounding decides
    // the exact sample at which the gain drops to 0, rather than a constant multiplier that drifts
    // on long ramps; out of line, as it is the rare path.
    static float closingStep (float gain, float stepDb) noexcept;

private:
    bool enabled = false;
    float openFrom = 0.0f, holdFrom = 0.0f;
    float closeStepDb = 0.0f;
    float followCoeff = 0.0f, openCoeff = 0.0f;
};
} // namespace velmar::dsp
