#pragma once

// Attack and release of the gain reduction: a one-pole follower in dB that rises with the attack
// coefficient and falls with the release one (coefficients as from coefficientFor). Stepped once
// per sample in the engine's serial loop, both channels at once in the lanes of one vector.

#include "Simd.h"

namespace velmar::dsp
{
class Ballistics
{
public:
    Ballistics() = default;
    Ballistics (float attackCoeff, float releaseCoeff) noexcept
        : attack (attackCoeff), attackComplement (1.0f - attackCoeff), release (releaseCoeff),
          releaseComplement (1.0f - releaseCoeff)
    {}

    // The envelope after one sample with the static curve's reduction `targetDb`: the attack step
    // when the target lies above the envelope, the release step otherwise.
    float step (float envelopeDb, float targetDb) const noexcept
    {
        using namespace simd;
        return firstLane (Pair (*this, *this).step (broadcast (envelopeDb), broadcast (targetDb)));
    }

    // Two channels' ballistics in lanes 0 and 1. Both candidates are computed and the choice is a
    // mask, not a branch: attack and release alternate within a waveform cycle, which a branch
    // predictor cannot follow.
    class Pair
    {
    public:
        Pair (const Ballistics& first, const Ballistics& second) noexcept
            : attack (simd::pairOf (first.attack, second.attack)),
              attackComplement (simd::pairOf (first.attackComplement, second.attackComplement)),
              release (simd::pairOf (first.release, second.release)),
              releaseComplement (simd::pairOf (first.releaseComplement, second.releaseComplement))
        {}

        simd::F4 step (simd::F4 envelopeDb, simd::F4 targetDb) const noexcept
        {
            using namespace simd;
            const F4 attacked = attack * envelopeDb + attackComplement * targetDb;
            const F4 released = release * envelopeDb + releaseComplement * targetDb;
            return select (greaterThan (targetDb, envelopeDb), attacked, released);
        }

    private:
        simd::F4 attack, attackComplement, release, releaseComplement;
    };

private:
    float attack = 0.0f, attackComplement = 1.0f, release = 0.0f, releaseComplement = 1.0f;
};
} // namespace velmar::dsp
