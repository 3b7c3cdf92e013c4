#include "TwinEngine.h"

#include "FastMath.h"
#include "Simd.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace velmar::dsp
{
float coefficientFor (double seconds, double sampleRate)
{
    return static_cast<float> (std::exp (-1.0 / (std::max (seconds, 1e-6) * sampleRate)));
}

void setDetectorCoefficients (ChannelSettings& settings, float attackMs, float releaseSeconds, double sampleRate)
{
    if (settings.peakMode)
    {
        settings.attackCoeff = coefficientFor (static_cast<double> (attackMs) * 0.001, sampleRate);
        settings.releaseCoeff = coefficientFor (static_cast<double> (releaseSeconds), sampleRate);
    }
    else
    {
        settings.attackCoeff = coefficientFor (0.002, sampleRate);
        settings.releaseCoeff = coefficientFor (0.12, sampleRate);
    }
}

BlockConstants BlockConstants::forSampleRate (double sampleRate)
{
    BlockConstants constants;
    constants.rmsCoeff = coefficientFor (0.015, sampleRate);
    constants.gateFollowCoeff = coefficientFor (0.010, sampleRate);
    constants.gateOpenCoeff = coefficientFor (0.0005, sampleRate);
    constants.sampleRate = sampleRate;
    return constants;
}

namespace
{
    constexpr float levelOffset = 1e-9f; // keeps every logarithm away from zero
    constexpr float floorDb = -140.0f;

    // ------------------------------------------------------------------------------------
    // Gate thresholds in the linear domain.
    //
    // The gate's decisions are discontinuous, so a level computed slightly differently from
    // 20 * log10f (level + 1e-9) could flip a decision and change the audio audibly. Instead
    // of approximating, each decision is turned into "offset level >= some float", where that
    // float is the exact boundary of the log10f formulation, found once per call by probing
    // log10f near the analytic guess.

    std::int32_t bitsOf (float v) noexcept
    {
        std::int32_t i;
        std::memcpy (&i, &v, sizeof i);
        return i;
    }

    float floatOf (std::int32_t i) noexcept
    {
        float v;
        std::memcpy (&v, &i, sizeof v);
        return v;
    }

    float gateLevelDb (float offsetLevel) noexcept
    {
        const float level = 20.0f * std::log10 (offsetLevel);
        return level <= floorDb ? floorDb : level;
    }

    // Smallest float s >= levelOffset for which passes(s) holds, assuming passes() is
    // monotonic; 0 when every level passes and +inf when none does.
    template <typename Predicate>
    float smallestPassing (Predicate passes, double guess) noexcept
    {
        if (passes (levelOffset))
            return 0.0f;
        if (! passes (FLT_MAX))
            return INFINITY;

        std::int64_t no = bitsOf (levelOffset); // passes() is false here...
        std::int64_t yes = bitsOf (FLT_MAX);    // ...and true here
        const auto test = [&] (std::int64_t bits) { return passes (floatOf (static_cast<std::int32_t> (bits))); };

        const float clampedGuess = static_cast<float> (std::clamp (guess, static_cast<double> (levelOffset), static_cast<double> (FLT_MAX)));
        const std::int64_t start = bitsOf (clampedGuess);

        // Gallop outwards from the guess (normally one ulp is enough), then bisect.
        if (start > no && start < yes)
        {
            if (test (start))
            {
                yes = start;
                for (std::int64_t step = 1; yes - step > no; step *= 4)
                {
                    if (! test (yes - step)) { no = yes - step; break; }
                    yes -= step;
                }
            }
            else
            {
                no = start;
                for (std::int64_t step = 1; no + step < yes; step *= 4)
                {
                    if (test (no + step)) { yes = no + step; break; }
                    no += step;
                }
            }
        }

        while (yes - no > 1)
        {
            const std::int64_t mid = no + (yes - no) / 2;
            (test (mid) ? yes : no) = mid;
        }
        return floatOf (static_cast<std::int32_t> (yes));
    }

    // ------------------------------------------------------------------------------------

    struct ChannelPlan
    {
        // compressor
        float thresholdDb, slope, kneeDb, halfKnee, inverseTwiceKnee;
        float attack, attackComplement, release, releaseComplement;
        bool peakMode, hardKnee;
        float quietBelow; // offset key levels below this give no gain reduction at all
        bool neverReduces;

        // gate
        float openFrom;  // offset level at which the gate opens (above the threshold)
        float holdFrom;  // offset level at which the hysteresis band starts
        float closeStepDb;
    };

    void findBoundaries (ChannelDspState::Boundaries& b, const ChannelSettings& s) noexcept
    {
        b.valid = true;
        b.thresholdDbfs = s.thresholdDbfs;
        b.kneeDb = s.kneeDb;
        b.gateEnabled = s.gateEnabled;
        b.gateThresholdDbfs = s.gateThresholdDbfs;

        // Below the lower end of the knee the curve is flat at 0. The margin only has to cover
        // the approximation error of the level; the curve is continuous there anyway.
        const bool hardKnee = s.kneeDb == 0.0f;
        const double kneeStartDb = static_cast<double> (s.thresholdDbfs) - (hardKnee ? 0.0 : 0.5 * static_cast<double> (s.kneeDb));
        b.quietBelow = kneeStartDb > static_cast<double> (floorDb) + 1.0
                           ? static_cast<float> (std::pow (10.0, kneeStartDb / 20.0) * (1.0 - 1e-5))
                           : 0.0f;

        if (s.gateEnabled)
        {
            const float threshold = s.gateThresholdDbfs;
            const float bandBottom = threshold - 2.0f;
            b.openFrom = smallestPassing ([threshold] (float v) { return gateLevelDb (v) > threshold; },
                                          std::pow (10.0, static_cast<double> (threshold) / 20.0));
            b.holdFrom = smallestPassing ([bandBottom] (float v) { return gateLevelDb (v) >= bandBottom; },
                                          std::pow (10.0, static_cast<double> (bandBottom) / 20.0));
        }
        else
        {
            // Every offset level is at least 1e-9 > 0: the gate always opens.
            b.openFrom = b.holdFrom = 0.0f;
        }
    }

    ChannelPlan makePlan (const ChannelSettings& s, ChannelDspState::Boundaries& cache, double sampleRate) noexcept
    {
        const bool cached = cache.valid && cache.thresholdDbfs == s.thresholdDbfs && cache.kneeDb == s.kneeDb
                         && cache.gateEnabled == s.gateEnabled && cache.gateThresholdDbfs == s.gateThresholdDbfs;
        if (! cached)
            findBoundaries (cache, s);

        ChannelPlan plan {};
        plan.thresholdDb = s.thresholdDbfs;
        plan.slope = s.slope;
        plan.kneeDb = s.kneeDb;
        plan.halfKnee = 0.5f * s.kneeDb;
        plan.inverseTwiceKnee = s.kneeDb != 0.0f ? 1.0f / (2.0f * s.kneeDb) : 0.0f;
        plan.attack = s.attackCoeff;
        plan.attackComplement = 1.0f - s.attackCoeff;
        plan.release = s.releaseCoeff;
        plan.releaseComplement = 1.0f - s.releaseCoeff;
        plan.peakMode = s.peakMode;
        plan.hardKnee = s.kneeDb == 0.0f;
        plan.neverReduces = s.slope == 0.0f;
        plan.quietBelow = cache.quietBelow;
        plan.openFrom = cache.openFrom;
        plan.holdFrom = cache.holdFrom;
        plan.closeStepDb = static_cast<float> (80.0 / (static_cast<double> (s.gateRateSeconds) * sampleRate));
        return plan;
    }

    bool sameCompressor (const ChannelPlan& a, const ChannelPlan& b) noexcept
    {
        return a.thresholdDb == b.thresholdDb && a.slope == b.slope && a.kneeDb == b.kneeDb
            && a.attack == b.attack && a.release == b.release && a.peakMode == b.peakMode;
    }

    // ------------------------------------------------------------------------------------
    // Host buffers are read and written four samples at a time; only the last group of a
    // block may be short, and it goes through a small zero-padded copy.

    using simd::F4;

    struct FullGroup
    {
        int start;
        static constexpr int count = 4;
    };

    struct ShortGroup
    {
        int start, count;
    };

    inline F4 loadGroup (const float* p, FullGroup g) noexcept { return simd::load (p + g.start); }
    inline void storeGroup (float* p, FullGroup g, F4 v) noexcept { simd::store (p + g.start, v); }

    inline F4 loadGroup (const float* p, ShortGroup g) noexcept
    {
        alignas (16) float lanes[4] = {};
        for (int i = 0; i < g.count; ++i)
            lanes[i] = p[g.start + i];
        return simd::load (lanes);
    }

    inline void storeGroup (float* p, ShortGroup g, F4 v) noexcept
    {
        alignas (16) float lanes[4];
        simd::store (lanes, v);
        for (int i = 0; i < g.count; ++i)
            p[g.start + i] = lanes[i];
    }

    // Static curve on offset levels (levels that already include the 1e-9). Groups whose
    // levels all lie below the knee skip the logarithm: the curve is exactly 0 there.
    inline F4 staticReduction (F4 offsetLevel, const ChannelPlan& plan) noexcept
    {
        using namespace simd;
        const F4 zero = broadcast (0.0f);
        if (plan.neverReduces || laneBits (greaterEqual (offsetLevel, broadcast (plan.quietBelow))) == 0)
            return zero;

        const F4 level = maxOf (fastmath::decibelsOfPositive (offsetLevel), broadcast (floorDb));
        const F4 x = level - broadcast (plan.thresholdDb);
        const F4 slope = broadcast (plan.slope);
        if (plan.hardKnee)
            return slope * maxOf (x, zero);

        const F4 u = x + broadcast (plan.halfKnee);
        const F4 inKnee = slope * u * u * broadcast (plan.inverseTwiceKnee);
        const F4 twoX = x + x;
        return select (greaterEqual (twoX, broadcast (plan.kneeDb)), slope * x,
                       select (lessEqual (twoX, broadcast (-plan.kneeDb)), zero, inKnee));
    }

    // The closing ramp keeps the log10f / powf round trip: its rounding is what decides the
    // exact sample at which the gain drops to 0, so it is not replaced by a multiplier.
    [[gnu::noinline]] float closingStep (float gain, float stepDb) noexcept
    {
        float d = gain == 0.0f ? -100.0f : 20.0f * std::log10 (gain);
        d = d < -100.0f ? -100.0f : d;
        const float next = d - stepDb;
        return next > -80.0f ? std::pow (10.0f, next / 20.0f) : 0.0f;
    }

    // The (channel A, channel B) pair of sample j from the two interleaved halves of a group.
    inline F4 pairOf (F4 low, F4 high, int j) noexcept
    {
        switch (j)
        {
            case 0: return low;
            case 1: return simd::upperPairDown (low);
            case 2: return high;
            default: return simd::upperPairDown (high);
        }
    }

    // Back from four per-sample pairs to one four-sample vector per channel.
    inline void splitPairs (const F4* pairs, F4& a, F4& b) noexcept
    {
        const F4 low = simd::lowerPairs (pairs[0], pairs[1]);
        const F4 high = simd::lowerPairs (pairs[2], pairs[3]);
        a = simd::evenLanes (low, high);
        b = simd::oddLanes (low, high);
    }

    // ------------------------------------------------------------------------------------
    // One pass over the block, four samples at a time. Per group: the vector work that does
    // not depend on the recurrences (keys, levels, static curve), then the recurrences of
    // both channels side by side in the lanes of one register (mean square, gate follower
    // and state, gain-reduction envelope), then the vector output blend. Keeping it in one
    // loop lets the out-of-order core fill the latency of one group's recurrences with the
    // vector work of the next.
    //
    // Lanes 0 and 1 of the recurrence registers are channels A and B; with one channel, B
    // runs on silence and is never written back.

    template <int Channels>
    void run (ChannelDspState* state, const ChannelSettings* settings, const BlockConstants& constants,
              const BlockIO& io, float* grMax) noexcept
    {
        using namespace simd;
        const bool linked = Channels == 2 && io.linked;

        ChannelPlan plan[2];
        for (int c = 0; c < Channels; ++c)
            plan[c] = makePlan (settings[c], state[c].boundaries, constants.sampleRate);
        if (Channels == 1)
        {
            // Channel B's lanes: gate off, no reduction, its outputs are discarded.
            plan[1] = plan[0];
            plan[1].openFrom = plan[1].holdFrom = 0.0f;
            plan[1].neverReduces = true;
        }

        // Linked channels with the same compressor hear the same key, so they share one
        // static curve (RMS also needs the same mean square to start from).
        const bool shareReduction = linked && sameCompressor (plan[0], plan[1])
                                 && (plan[0].peakMode || state[0].meanSquare == state[1].meanSquare);
        const bool anyRms = ! plan[0].peakMode || (Channels == 2 && ! plan[1].peakMode);

        const float bMeanSquare = Channels == 2 ? state[1].meanSquare : 0.0f;
        F4 meanSquare = pair (state[0].meanSquare, bMeanSquare);
        F4 gateLevel = pair (state[0].gateLevel, Channels == 2 ? state[1].gateLevel : 0.0f);
        F4 envelope = pair (state[0].grEnvelopeDb, Channels == 2 ? state[1].grEnvelopeDb : 0.0f);
        const bool bOpen = Channels == 2 ? state[1].gateOpen : true;
        F4 gateOpen = notEqual (pair (state[0].gateOpen ? 1.0f : 0.0f, bOpen ? 1.0f : 0.0f), broadcast (0.0f));
        float gateGain[2] = { state[0].gateGain, Channels == 2 ? state[1].gateGain : 1.0f };

        // Peak-mode lanes keep their mean square: 1 * ms + 0 is ms exactly.
        const float rmsComplement = 1.0f - constants.rmsCoeff;
        const F4 msCoeff = pair (plan[0].peakMode ? 1.0f : constants.rmsCoeff, plan[1].peakMode ? 1.0f : constants.rmsCoeff);
        const F4 msComplementA = broadcast (plan[0].peakMode ? 0.0f : rmsComplement);
        const F4 msComplementB = broadcast (plan[1].peakMode ? 0.0f : rmsComplement);

        const F4 follow = broadcast (constants.gateFollowCoeff);
        const F4 offset = broadcast (levelOffset);
        const F4 openFrom = pair (plan[0].openFrom, plan[1].openFrom);
        const F4 holdFrom = pair (plan[0].holdFrom, plan[1].holdFrom);
        const F4 attack = pair (plan[0].attack, plan[1].attack);
        const F4 attackComplement = pair (plan[0].attackComplement, plan[1].attackComplement);
        const F4 release = pair (plan[0].release, plan[1].release);
        const F4 releaseComplement = pair (plan[0].releaseComplement, plan[1].releaseComplement);
        const float openCoeff = constants.gateOpenCoeff;

        const F4 zero = broadcast (0.0f), one = broadcast (1.0f), two = broadcast (2.0f);
        F4 peak[2] = { zero, zero };

        const auto group = [&] (auto g) {
            constexpr bool full = std::is_same_v<decltype (g), FullGroup>;
            const int count = g.count;

            // ---- inputs -------------------------------------------------------------------
            F4 in[2];
            in[0] = loadGroup (io.main[0] + 0, g);
            in[1] = Channels == 2 ? loadGroup (io.main[1], g) : zero;

            F4 gate[2] = { absOf (in[0]), absOf (in[1]) };
            if (linked)
                gate[0] = gate[1] = maxOf (gate[1], gate[0]); // |B| only when strictly louder

            F4 key[2];
            switch (io.keys)
            {
                case KeySource::external:
                    key[0] = absOf (loadGroup (io.keyFirst, g));
                    key[1] = io.keyLast != io.keyFirst ? absOf (loadGroup (io.keyLast, g)) : key[0];
                    if (linked)
                        key[0] = key[1] = maxOf (key[1], key[0]);
                    break;
                case KeySource::silent:
                    key[0] = key[1] = zero;
                    break;
                case KeySource::own:
                default:
                    key[0] = gate[0];
                    key[1] = gate[1];
                    break;
            }

            // ---- detector levels and static curve -----------------------------------------
            F4 level[2] = { key[0] + offset, key[1] + offset };
            if (anyRms)
            {
                const F4 qA = msComplementA * (key[0] * key[0]);
                const F4 qB = msComplementB * (key[1] * key[1]);
                const F4 qLow = interleaveLow (qA, qB), qHigh = interleaveHigh (qA, qB);
                F4 ms[4] = { zero, zero, zero, zero };
                for (int j = 0; j < (full ? 4 : count); ++j)
                {
                    meanSquare = msCoeff * meanSquare + pairOf (qLow, qHigh, j);
                    ms[j] = meanSquare;
                }
                F4 msA, msB;
                splitPairs (ms, msA, msB);
                if (! plan[0].peakMode)
                    level[0] = sqrtOf (two * msA) + offset;
                if (! plan[1].peakMode)
                    level[1] = sqrtOf (two * msB) + offset;
            }

            const F4 targetA = staticReduction (level[0], plan[0]);
            const F4 targetB = shareReduction ? targetA : staticReduction (level[1], plan[1]);
            const F4 tLow = interleaveLow (targetA, targetB), tHigh = interleaveHigh (targetA, targetB);
            const F4 gLow = interleaveLow (gate[0], gate[1]), gHigh = interleaveHigh (gate[0], gate[1]);

            // ---- recurrences ---------------------------------------------------------------
            F4 env[4] = { zero, zero, zero, zero };
            int openBits[4] = { 3, 3, 3, 3 };
            int allOpen = 3;
            for (int j = 0; j < (full ? 4 : count); ++j)
            {
                // Gate follower and hysteresis; opening = open || (inside the band && was open).
                gateLevel = maxOf (follow * gateLevel, pairOf (gLow, gHigh, j));
                const F4 offsetLevel = gateLevel + offset;
                gateOpen = maskOr (greaterEqual (offsetLevel, openFrom),
                                   maskAnd (greaterEqual (offsetLevel, holdFrom), gateOpen));
                openBits[j] = laneBits (gateOpen) & 3;
                allOpen &= openBits[j];

                // Envelope: both candidates are computed and one is picked, which keeps the
                // attack / release choice off the dependency chain and out of the branch
                // predictor (they alternate within a waveform cycle).
                const F4 target = pairOf (tLow, tHigh, j);
                const F4 attacking = greaterThan (target, envelope);
                envelope = select (attacking, attack * envelope + attackComplement * target,
                                   release * envelope + releaseComplement * target);
                env[j] = envelope;
            }

            // Gate gain: a fully open gate at unity stays there exactly; anything else takes
            // the per-sample path with the exact closing ramp.
            F4 gateGainOf[2] = { one, one };
            if (! (allOpen == 3 && gateGain[0] == 1.0f && gateGain[1] == 1.0f))
            {
                alignas (16) float gains[2][4] = { { 1.0f, 1.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f } };
                for (int j = 0; j < count; ++j)
                {
                    for (int c = 0; c < Channels; ++c)
                    {
                        float& gain = gateGain[c];
                        if ((openBits[j] >> c) & 1)
                            gain = 1.0f - (1.0f - gain) * openCoeff; // 1 stays 1
                        else if (gain != 0.0f)                        // and 0 stays 0
                            gain = closingStep (gain, plan[c].closeStepDb);
                        gains[c][j] = gain;
                    }
                }
                gateGainOf[0] = load (gains[0]);
                gateGainOf[1] = load (gains[1]);
            }

            F4 envelopeOf[2];
            splitPairs (env, envelopeOf[0], envelopeOf[1]);

            // ---- output blend --------------------------------------------------------------
            const F4 power = loadGroup (io.power, g);
            for (int c = 0; c < Channels; ++c)
            {
                const F4 m = loadGroup (io.compMix[c], g);
                const F4 e = envelopeOf[c];
                const F4 gain = laneBits (notEqual (e, zero)) == 0 ? one : fastmath::gainOfReductionDb (e);
                const F4 y = in[c] * gateGainOf[c] * (m * gain * loadGroup (io.outputGain[c], g) + (one - m));
                storeGroup (io.main[c], g, in[c] + power * (y - in[c]));
                peak[c] = maxOf (m * e * power, peak[c]); // padding lanes give 0
            }
        };

        const int n = io.numSamples;
        int i = 0;
        for (; i + 4 <= n; i += 4)
            group (FullGroup { i });
        if (i < n)
            group (ShortGroup { i, n - i });

        alignas (16) float lanes[4][4];
        store (lanes[0], meanSquare);
        store (lanes[1], gateLevel);
        store (lanes[2], envelope);
        const int openLanes = laneBits (gateOpen);
        for (int c = 0; c < Channels; ++c)
        {
            state[c].meanSquare = lanes[0][c];
            state[c].gateLevel = lanes[1][c];
            state[c].grEnvelopeDb = lanes[2][c];
            state[c].gateOpen = ((openLanes >> c) & 1) != 0;
            state[c].gateGain = gateGain[c];
            grMax[c] = std::max (grMax[c], horizontalMax (peak[c]));
        }
    }
} // namespace

void processBlock (ChannelDspState state[2], const ChannelSettings settings[2], const BlockConstants& constants,
                   const BlockIO& io, float grMax[2]) noexcept
{
    if (io.numSamples <= 0 || io.numChannels <= 0 || io.main[0] == nullptr)
        return;

    if (io.numChannels >= 2 && io.main[1] != nullptr)
        run<2> (state, settings, constants, io, grMax);
    else
        run<1> (state, settings, constants, io, grMax);
}
} // namespace velmar::dsp
