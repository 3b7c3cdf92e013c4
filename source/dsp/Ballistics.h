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
          releaseComplement (1.0f - releaseCoeff), attackIsFaster (attackCoeff <= releaseCoeff)
    {}

    // The envelope after one sample with the static curve's reduction `targetDb`: the attack step
    // when the target lies above the envelope, the release step otherwise. Both candidates are
    // computed and the choice is a minimum or a maximum: their difference is
    // (release - attack) * (target - envelope), so when the attack is the faster of the two the
    // attack step is the larger exactly when the target is above (and the smaller when it is the
    // slower). No branch to mispredict, as attack and release alternate within a waveform cycle,
    // and no compare on the envelope's dependency chain. Where the two candidates round to within an
    // ulp of each other the choice may fall the other way, by that ulp.
    float step (float envelopeDb, float targetDb) const noexcept
    {
        const float attacked = attack * envelopeDb + attackComplement * targetDb;
        const float released = release * envelopeDb + releaseComplement * targetDb;
        if (attackIsFaster)
            return attacked > released ? attacked : released;
        return attacked < released ? attacked : released;
    }

    bool sameTiming (const Ballistics& other) const noexcept
    {
        return attack == other.attack && release == other.release;
    }

private:
    float attack = 0.0f, attackComplement = 1.0f, release = 0.0f, releaseComplement = 1.0f;
    bool attackIsFaster = true;
};
} // namespace velmar::dsp
