#pragma once

// Attack and release of the gain reduction: a one-pole follower in dB that rises with the attack
// coefficient and falls with the release one (coefficients as from coefficientFor). Stepped once
// per sample in the engine's serial loop, in one lane of a MaxAffine recurrence.

#include "MaxAffine.h"

namespace velmar::dsp
{
class Ballistics
{
public:
    Ballistics() = default;
    Ballistics (float attackCoeff, float releaseCoeff) noexcept : attack (attackCoeff), release (releaseCoeff) {}

    // The attack step, attack * e + (1 - attack) * t, is taken when the target t lies above the
    // envelope e, the release step otherwise. Their difference is (attack - release) * (e - t), so
    // with the attack the faster (the smaller coefficient) the step taken is always the larger of
    // the two, and with the release the faster always the smaller: a max, or a max of the negated
    // terms, instead of a comparison and a choice on the path from one sample to the next. Where the
    // two steps are within rounding of each other, either is the envelope to an ulp.
    MaxAffine::Lane lane() const noexcept
    {
        const float sign = attack <= release ? 1.0f : -1.0f;
        return { attack, sign * (1.0f - attack), release, sign * (1.0f - release), sign };
    }

    // The envelope after one sample with the static curve's reduction `targetDb`.
    float step (float envelopeDb, float targetDb) const noexcept
    {
        return MaxAffine::step (lane(), envelopeDb, targetDb);
    }

    bool operator== (const Ballistics& other) const noexcept
    {
        return attack == other.attack && release == other.release;
    }

private:
    float attack = 0.0f, release = 0.0f;
};
} // namespace velmar::dsp
