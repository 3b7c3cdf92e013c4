#pragma once

// Attack and release of the gain reduction: a one-pole follower in dB that rises with the attack
// coefficient and falls with the release one (coefficients as from coefficientFor). One step per
// sample, inlined into the engine's serial loop.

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

    // The envelope after one sample with the static curve's reduction `targetDb`.
    float step (float envelopeDb, float targetDb) const noexcept
    {
        // Selected without a branch: attack and release alternate within a waveform cycle, which a
        // branch predictor cannot follow.
        const bool attacking = targetDb > envelopeDb;
        const float coeff = attacking ? attack : release;
        const float complement = attacking ? attackComplement : releaseComplement;
        return coeff * envelopeDb + complement * targetDb;
    }

    bool sameTiming (const Ballistics& other) const noexcept
    {
        return attack == other.attack && release == other.release;
    }

private:
    float attack = 0.0f, attackComplement = 1.0f, release = 0.0f, releaseComplement = 1.0f;
};
} // namespace velmar::dsp
