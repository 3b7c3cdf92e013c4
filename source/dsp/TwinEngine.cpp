#include "TwinEngine.h"

#include "FastMath.h"
#include "Simd.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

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
    // Work is done in sub-blocks of this many samples: the vector passes then run over a
    // compile-time trip count, and the scratch arrays stay in L1.
    constexpr int subBlock = 64;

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
        float thresholdDb, slope, kneeDb;
        float attack, attackComplement, release, releaseComplement;
        bool peakMode, hardKnee;
        float quietBelow; // offset key levels below this give no gain reduction at all
        bool neverReduces;

        // gate
        bool gateEnabled;
        float openFrom;  // offset level at which the gate opens (above the threshold)
        float holdFrom;  // offset level at which the hysteresis band starts
        float closeStepDb;
    };

    // Finding the gate boundaries exactly takes a search over log10f, so the results are kept
    // in the channel state for as long as the settings they came from.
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
        plan.attack = s.attackCoeff;
        plan.attackComplement = 1.0f - s.attackCoeff;
        plan.release = s.releaseCoeff;
        plan.releaseComplement = 1.0f - s.releaseCoeff;
        plan.peakMode = s.peakMode;
        plan.hardKnee = s.kneeDb == 0.0f;
        plan.neverReduces = s.slope == 0.0f;
        plan.quietBelow = cache.quietBelow;
        plan.gateEnabled = s.gateEnabled;
        plan.closeStepDb = static_cast<float> (80.0 / (static_cast<double> (s.gateRateSeconds) * sampleRate));
        plan.openFrom = cache.openFrom;
        plan.holdFrom = cache.holdFrom;
        return plan;
    }

    bool sameCompressor (const ChannelPlan& a, const ChannelPlan& b) noexcept
    {
        return a.thresholdDb == b.thresholdDb && a.slope == b.slope && a.kneeDb == b.kneeDb
            && a.attack == b.attack && a.release == b.release && a.peakMode == b.peakMode;
    }

    // ------------------------------------------------------------------------------------
    // Vector passes, four samples at a time. The scratch arrays are whole sub-blocks (padded
    // with zeros); host buffers are read and written only up to n, the last group of four
    // going through a small padded copy.

    using simd::F4;

    // A group of four consecutive samples; only the last group of a partial sub-block is short.
    struct FullGroup
    {
        int start;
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

    // body is a generic lambda, instantiated once for whole groups (the hot loop, where it
    // inlines into straight vector code) and once for the short tail.
    template <typename Body>
    inline void forGroups (int n, Body body) noexcept
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            body (FullGroup { i });
        if (i < n)
            body (ShortGroup { i, n - i });
    }

    // Scratch arrays: the padding lanes beyond n must already be 0.
    void absoluteInto (float* dst, const float* src, int n) noexcept
    {
        forGroups (n, [&] (auto g) { simd::store (dst + g.start, simd::absOf (loadGroup (src, g))); });
    }

    void louderInto (float* dst, const float* a, const float* b, int n) noexcept
    {
        forGroups (n, [&] (auto g) {
            // max(|a|, |b|) picking |b| only when strictly larger, as a scalar max would
            simd::store (dst + g.start, simd::maxOf (simd::absOf (loadGroup (b, g)), simd::absOf (loadGroup (a, g))));
        });
    }

    float maxOf (const float* v) noexcept
    {
        F4 m = simd::load (v);
        for (int i = 4; i < subBlock; i += 4)
            m = simd::maxOf (simd::load (v + i), m);
        return simd::horizontalMax (m);
    }

    void fill (float* dst, float value) noexcept
    {
        for (int i = 0; i < subBlock; i += 4)
            simd::store (dst + i, simd::broadcast (value));
    }

    // Static curve applied to offset levels (levels that already include the 1e-9).
    template <bool Hard>
    void reductionFromOffsetLevels (float* reduction, const float* offsetLevel, const ChannelPlan& plan) noexcept
    {
        using namespace simd;
        const F4 threshold = broadcast (plan.thresholdDb), slope = broadcast (plan.slope);
        const F4 knee = broadcast (plan.kneeDb), minusKnee = broadcast (-plan.kneeDb);
        const F4 halfKnee = broadcast (0.5f * plan.kneeDb);
        // A multiply by the reciprocal instead of a divide: an ulp of a fraction of a dB.
        const F4 inverseTwiceKnee = broadcast (plan.kneeDb != 0.0f ? 1.0f / (2.0f * plan.kneeDb) : 0.0f);
        const F4 two = broadcast (2.0f), zero = broadcast (0.0f), floor = broadcast (floorDb);

        for (int i = 0; i < subBlock; i += 4)
        {
            const F4 level = maxOf (fastmath::decibelsOfPositive (load (offsetLevel + i)), floor);
            const F4 x = level - threshold;

            if constexpr (Hard)
            {
                store (reduction + i, slope * maxOf (x, zero));
            }
            else
            {
                const F4 u = x + halfKnee;
                const F4 inKnee = slope * u * u * inverseTwiceKnee;
                const F4 twoX = two * x;
                const F4 r = select (greaterEqual (twoX, knee), slope * x, select (lessEqual (twoX, minusKnee), zero, inKnee));
                store (reduction + i, r);
            }
        }
    }

    // Peak detector: the key itself is the level. Returns false when the whole sub-block
    // gives no gain reduction (reduction[] is then not written).
    bool peakReduction (float* reduction, float* scratch, const float* key, const ChannelPlan& plan) noexcept
    {
        if (plan.neverReduces || maxOf (key) + levelOffset < plan.quietBelow)
            return false;

        const F4 offset = simd::broadcast (levelOffset);
        for (int i = 0; i < subBlock; i += 4)
            simd::store (scratch + i, simd::load (key + i) + offset);

        if (plan.hardKnee)
            reductionFromOffsetLevels<true> (reduction, scratch, plan);
        else
            reductionFromOffsetLevels<false> (reduction, scratch, plan);
        return true;
    }

    // RMS detector: the 15 ms mean-square recurrence is serial; the rest is vectorised.
    bool rmsReduction (float* reduction, float* scratch, const float* key, int n, float& meanSquare,
                       float rmsCoeff, const ChannelPlan& plan) noexcept
    {
        const float complement = 1.0f - rmsCoeff;
        float ms = meanSquare;
        for (int i = 0; i < n; ++i)
        {
            ms = rmsCoeff * ms + complement * (key[i] * key[i]);
            scratch[i] = ms;
        }
        for (int i = n; i < subBlock; ++i)
            scratch[i] = 0.0f;
        meanSquare = ms;

        if (plan.neverReduces)
            return false;

        const F4 two = simd::broadcast (2.0f), offset = simd::broadcast (levelOffset);
        for (int i = 0; i < subBlock; i += 4)
            simd::store (scratch + i, simd::sqrtOf (two * simd::load (scratch + i)) + offset);

        if (maxOf (scratch) < plan.quietBelow)
            return false;

        if (plan.hardKnee)
            reductionFromOffsetLevels<true> (reduction, scratch, plan);
        else
            reductionFromOffsetLevels<false> (reduction, scratch, plan);
        return true;
    }

    // ------------------------------------------------------------------------------------
    // Serial part: gate follower, gate state machine and gain-reduction envelope. These are
    // recurrences; both channels run in the same loop so their dependency chains overlap.

    struct Running
    {
        float gateLevel, gateGain, envelope;
        bool gateOpen;
    };

    // The closing ramp keeps the log10f / powf round trip: its rounding is what decides the
    // exact sample at which the gain drops to 0, so it is not replaced by a multiplier.
    [[gnu::noinline]] float closingStep (float gain, float stepDb) noexcept
    {
        float d = gain == 0.0f ? -100.0f : 20.0f * std::log10 (gain);
        d = d < -100.0f ? -100.0f : d;
        const float next = d - stepDb;
        return next > -80.0f ? std::pow (10.0f, next / 20.0f) : 0.0f;
    }

    template <int Channels>
    void serialPass (Running* run, const ChannelPlan* plan, const float* const* gateIn,
                     const float* const* reduction, float* const* envelopeOut, float* const* gateGainOut,
                     int n, float followCoeff, float openCoeff) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            for (int c = 0; c < Channels; ++c)
            {
                Running& r = run[c];
                const ChannelPlan& p = plan[c];

                const float g = gateIn[c][i];
                const float fallen = followCoeff * r.gateLevel;
                r.gateLevel = g < fallen ? fallen : g;
                const float offsetLevel = r.gateLevel + levelOffset;

                bool opening;
                if (! p.gateEnabled || offsetLevel >= p.openFrom)
                    opening = r.gateOpen = true;
                else if (offsetLevel >= p.holdFrom)
                    opening = r.gateOpen;
                else
                    opening = r.gateOpen = false;

                if (opening)
                {
                    if (r.gateGain != 1.0f) // 1 is a fixed point of the opening step
                        r.gateGain = 1.0f - (1.0f - r.gateGain) * openCoeff;
                }
                else if (r.gateGain != 0.0f) // and 0 of the closing step
                {
                    r.gateGain = closingStep (r.gateGain, p.closeStepDb);
                }
                gateGainOut[c][i] = r.gateGain;

                // Selected without a branch: attack and release alternate within a waveform
                // cycle, which a branch predictor cannot follow.
                const float target = reduction[c][i];
                const bool attacking = target > r.envelope;
                const float coeff = attacking ? p.attack : p.release;
                const float complement = attacking ? p.attackComplement : p.releaseComplement;
                r.envelope = coeff * r.envelope + complement * target;
                envelopeOut[c][i] = r.envelope;
            }
        }
    }

    // ------------------------------------------------------------------------------------
    // Output blend and displayed gain reduction.

    float blendWithReduction (float* x, const float* gateGain, const float* envelope, const float* mix,
                              const float* makeUp, const float* power, int n) noexcept
    {
        using namespace simd;
        const F4 one = broadcast (1.0f);
        F4 peak = broadcast (0.0f);
        forGroups (n, [&] (auto g) {
            const F4 in = loadGroup (x, g);
            const F4 m = loadGroup (mix, g);
            const F4 p = loadGroup (power, g);
            const F4 env = load (envelope + g.start);
            const F4 gain = fastmath::gainOfReductionDb (env);
            const F4 y = in * load (gateGain + g.start) * (m * gain * loadGroup (makeUp, g) + (one - m));
            storeGroup (x, g, in + p * (y - in));
            peak = maxOf (m * env * p, peak); // padding lanes give 0
        });
        return horizontalMax (peak);
    }

    void blendWithoutReduction (float* x, const float* gateGain, const float* mix, const float* makeUp,
                                const float* power, int n) noexcept
    {
        using namespace simd;
        const F4 one = broadcast (1.0f);
        forGroups (n, [&] (auto g) {
            const F4 in = loadGroup (x, g);
            const F4 m = loadGroup (mix, g);
            const F4 y = in * load (gateGain + g.start) * (m * loadGroup (makeUp, g) + (one - m));
            storeGroup (x, g, in + loadGroup (power, g) * (y - in));
        });
    }

    // ------------------------------------------------------------------------------------

    template <int Channels>
    void run (ChannelDspState* state, const ChannelSettings* settings, const BlockConstants& constants,
              const BlockIO& io, float* grMax) noexcept
    {
        const bool linked = Channels == 2 && io.linked;

        ChannelPlan plan[2];
        Running running[2];
        for (int c = 0; c < Channels; ++c)
        {
            plan[c] = makePlan (settings[c], state[c].boundaries, constants.sampleRate);
            running[c] = { state[c].gateLevel, state[c].gateGain, state[c].grEnvelopeDb, state[c].gateOpen };
        }
        const bool shareReduction = linked && plan[0].peakMode && sameCompressor (plan[0], plan[1]);

        alignas (64) float gateIn[2][subBlock];
        alignas (64) float key[2][subBlock];
        alignas (64) float reduction[2][subBlock];
        alignas (64) float envelope[2][subBlock];
        alignas (64) float gateGain[2][subBlock];
        alignas (64) float scratch[subBlock];

        for (int offset = 0; offset < io.numSamples; offset += subBlock)
        {
            const int n = std::min (subBlock, io.numSamples - offset);
            if (n < subBlock)
            {
                // Padding: the vector passes read whole sub-blocks, and the blend reads the
                // envelope and gate gain in whole groups of four though the serial pass writes
                // only n of them.
                for (int c = 0; c < 2; ++c)
                    for (int i = n; i < subBlock; ++i)
                        gateIn[c][i] = key[c][i] = envelope[c][i] = gateGain[c][i] = 0.0f;
            }

            // Gate inputs and keys.
            const float* gatePtr[2];
            const float* keyPtr[2];
            if (linked)
            {
                louderInto (gateIn[0], io.main[0] + offset, io.main[1] + offset, n);
                gatePtr[0] = gatePtr[1] = gateIn[0];
            }
            else
            {
                for (int c = 0; c < Channels; ++c)
                {
                    absoluteInto (gateIn[c], io.main[c] + offset, n);
                    gatePtr[c] = gateIn[c];
                }
            }

            switch (io.keys)
            {
                case KeySource::external:
                    if (linked || Channels == 1)
                    {
                        if (linked && io.keyLast != io.keyFirst)
                            louderInto (key[0], io.keyFirst + offset, io.keyLast + offset, n);
                        else
                            absoluteInto (key[0], io.keyFirst + offset, n);
                        keyPtr[0] = keyPtr[1] = key[0];
                    }
                    else
                    {
                        absoluteInto (key[0], io.keyFirst + offset, n);
                        keyPtr[0] = key[0];
                        if (io.keyLast != io.keyFirst)
                        {
                            absoluteInto (key[1], io.keyLast + offset, n);
                            keyPtr[1] = key[1];
                        }
                        else
                        {
                            keyPtr[1] = key[0];
                        }
                    }
                    break;
                case KeySource::silent:
                    fill (key[0], 0.0f);
                    keyPtr[0] = keyPtr[1] = key[0];
                    break;
                case KeySource::own:
                default:
                    keyPtr[0] = gatePtr[0];
                    keyPtr[1] = gatePtr[1];
                    break;
            }

            // Static gain reduction per sample.
            bool reduces[2] = { false, false };
            const float* reductionPtr[2] = { reduction[0], reduction[1] };
            for (int c = 0; c < Channels; ++c)
            {
                if (c == 1 && shareReduction)
                {
                    reduces[1] = reduces[0];
                    reductionPtr[1] = reductionPtr[0];
                    break;
                }
                reduces[c] = plan[c].peakMode
                                 ? peakReduction (reduction[c], scratch, keyPtr[c], plan[c])
                                 : rmsReduction (reduction[c], scratch, keyPtr[c], n, state[c].meanSquare,
                                                 constants.rmsCoeff, plan[c]);
            }

            // An envelope resting at 0 with nothing to reduce stays exactly 0.
            bool envelopeIdle[2] = { false, false };
            for (int c = 0; c < Channels; ++c)
            {
                if (! reduces[c])
                {
                    envelopeIdle[c] = running[c].envelope == 0.0f;
                    fill (reduction[c], 0.0f);
                    reductionPtr[c] = reduction[c];
                }
            }

            float* envPtr[2] = { envelope[0], envelope[1] };
            float* gainPtr[2] = { gateGain[0], gateGain[1] };
            serialPass<Channels> (running, plan, gatePtr, reductionPtr, envPtr, gainPtr, n,
                                  constants.gateFollowCoeff, constants.gateOpenCoeff);

            for (int c = 0; c < Channels; ++c)
            {
                float* x = io.main[c] + offset;
                const float* m = io.compMix[c] + offset;
                const float* o = io.outputGain[c] + offset;
                const float* p = io.power + offset;

                if (envelopeIdle[c])
                {
                    blendWithoutReduction (x, gateGain[c], m, o, p, n);
                    grMax[c] = std::max (grMax[c], 0.0f);
                }
                else
                {
                    const float peak = blendWithReduction (x, gateGain[c], envelope[c], m, o, p, n);
                    grMax[c] = std::max (grMax[c], peak);
                }
            }
        }

        for (int c = 0; c < Channels; ++c)
        {
            state[c].gateLevel = running[c].gateLevel;
            state[c].gateGain = running[c].gateGain;
            state[c].grEnvelopeDb = running[c].envelope;
            state[c].gateOpen = running[c].gateOpen;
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
