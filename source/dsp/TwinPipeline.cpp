#include "TwinPipeline.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>

namespace velmar::dsp
{
using namespace block;

ChannelParts ChannelParts::from (const ChannelSettings& s, const BlockConstants& constants,
                                 ChannelDspState::Boundaries& cache) noexcept
{
    const bool cached = cache.valid && cache.thresholdDbfs == s.thresholdDbfs && cache.kneeDb == s.kneeDb
        && cache.gateEnabled == s.gateEnabled && cache.gateThresholdDbfs == s.gateThresholdDbfs;
    if (! cached)
    {
        cache.valid = true;
        cache.thresholdDbfs = s.thresholdDbfs;
        cache.kneeDb = s.kneeDb;
        cache.gateEnabled = s.gateEnabled;
        cache.gateThresholdDbfs = s.gateThresholdDbfs;
        cache.quietBelow = GainComputer::quietBelowFor (s.thresholdDbfs, s.kneeDb);
        const auto gateEdges = s.gateEnabled ? Gate::thresholdsFor (s.gateThresholdDbfs) : Gate::Thresholds {};
        cache.openFrom = gateEdges.openFrom;
        cache.holdFrom = gateEdges.holdFrom;
    }

    ChannelParts parts;
    parts.detector =
        LevelDetector (s.peakMode ? LevelDetector::Mode::peak : LevelDetector::Mode::rms, constants.rmsCoeff);
    parts.computer = GainComputer (s.thresholdDbfs, s.slope, s.kneeDb, cache.quietBelow);
    parts.ballistics = Ballistics (s.attackCoeff, s.releaseCoeff);
    parts.gate = Gate (s.gateEnabled, { cache.openFrom, cache.holdFrom },
                       Gate::closeStepFor (s.gateRateSeconds, constants.sampleRate), constants.gateFollowCoeff,
                       constants.gateOpenCoeff);
    return parts;
}

namespace
{
// ------------------------------------------------------------------------------------
// Output blend and displayed gain reduction, eight samples at a time: y = x g (m G o + 1 - m)
// written as x + p (y - x), and the largest m e p.

template <typename V, typename Group>
VELMAR_DSP_INLINE V groupOf (const Ramp& ramp, Group g) noexcept
{
    return ramp.values != nullptr ? loadGroup<V> (ramp.values, g) : V::broadcast (ramp.steady);
}

// Where the blend's reduction gain G comes from: no reduction (G = 1), the envelope's own
// exponential, or gains already computed from an envelope the same to the bit.
enum class Reduction
{
    none,
    fromEnvelope,
    given
};

// AtRest: m and p steady at 1, where the blend reduces to x + (x g G o - x) and the displayed
// reduction to e; the same bits as the full blend with those values.
template <Reduction Kind, bool AtRest, typename Lanes>
VELMAR_DSP_INLINE float blendKernel (Lanes, float* out, const float* gate, const float* env, const float* givenGain,
                                     Ramp mix, Ramp makeUp, Ramp power, int count) noexcept
{
    using namespace simd;
    using V = typename Lanes::Vector;
    constexpr bool withReduction = Kind != Reduction::none;
    const V one = V::broadcast (1.0f);
    V loudest = V::broadcast (0.0f);
    forGroups (count, [&] (auto g) {
        const V in = loadGroup<V> (out, g);
        const V o = groupOf<V> (makeUp, g);
        V reductionDb = V::broadcast (0.0f), gain = one;
        if constexpr (withReduction)
            reductionDb = V::load (env + g.start);
        if constexpr (Kind == Reduction::fromEnvelope)
            gain = fastmath::gainOfReductionDb (reductionDb);
        if constexpr (Kind == Reduction::given)
            gain = V::load (givenGain + g.start);

        if constexpr (AtRest)
        {
            const V y = in * V::load (gate + g.start) * (withReduction ? gain * o : o);
            storeGroup (out, g, in + (y - in));
            loudest = maxOf (reductionDb, loudest);
        }
        else
        {
            const V m = groupOf<V> (mix, g), p = groupOf<V> (power, g);
            const V weighted = withReduction ? m * gain * o : m * o;
            const V y = in * V::load (gate + g.start) * (weighted + (one - m));
            storeGroup (out, g, in + p * (y - in));
            loudest = maxOf (m * reductionDb * p, loudest); // padding lanes of a per-sample m give 0
        }
    });
    return horizontalMax (loudest);
}

// Returns the largest displayed reduction. givenGain: the envelope's gains, or null to compute them.
float blend (Kernels kernels, float* x, const float* gateGain, const float* envelope, const float* givenGain, Ramp mix,
             Ramp makeUp, Ramp power, int n, bool withReduction) noexcept
{
    const auto run = [&] (auto kernel) {
        return simd::wide (kernels, kernel, x, gateGain, envelope, givenGain, mix, makeUp, power, n);
    };
    const bool atRest = mix.isSteadyAt (1.0f) && power.isSteadyAt (1.0f);
    if (! withReduction)
        return atRest ? run ([] (auto... a) { return blendKernel<Reduction::none, true> (a...); })
                      : run ([] (auto... a) { return blendKernel<Reduction::none, false> (a...); });
    if (givenGain != nullptr)
        return atRest ? run ([] (auto... a) { return blendKernel<Reduction::given, true> (a...); })
                      : run ([] (auto... a) { return blendKernel<Reduction::given, false> (a...); });
    return atRest ? run ([] (auto... a) { return blendKernel<Reduction::fromEnvelope, true> (a...); })
                  : run ([] (auto... a) { return blendKernel<Reduction::fromEnvelope, false> (a...); });
}

// G = 10^(-e / 20) of a whole sub-block of envelope.
void gainsOfEnvelope (Kernels kernels, float* gains, const float* envelope) noexcept
{
    simd::wide (
        kernels,
        [] (auto lanes, float* out, const float* env) {
            using V = typename decltype (lanes)::Vector;
            for (int i = 0; i < subBlockSize; i += groupSize)
                simd::store (out + i, fastmath::gainOfReductionDb (V::load (env + i)));
        },
        gains, envelope);
}
} // namespace

template <int Channels>
TwinPipeline<Channels>::TwinPipeline (Kernels kernelsToRun, ChannelDspState* channelState,
                                      const ChannelSettings* settings, const BlockConstants& constants,
                                      bool link) noexcept
    : kernels (kernelsToRun), state (channelState), linked (Channels == 2 && link)
{
    for (int c = 0; c < Channels; ++c)
    {
        parts[c] = ChannelParts::from (settings[c], constants, state[c].boundaries);
        running[c].gate = { state[c].gateLevel, state[c].gateGain, state[c].gateOpen, state[c].gateRampDb,
                            state[c].gateRamping };
        running[c].envelopeDb = state[c].grEnvelopeDb;
    }

    constexpr int second = Channels - 1;
    const MaxAffine::Lane lanes[4] = { parts[0].ballistics.lane(), parts[second].ballistics.lane(),
                                       parts[0].gate.followerLane(), parts[second].gate.followerLane() };
    recurrences = MaxAffine (lanes[0], lanes[1], lanes[2], lanes[3]);
    envelopeSign[0] = lanes[0].sign;
    envelopeSign[1] = lanes[1].sign;

    // Linked detectors hear the same key; of the same kind, with the same curve (and for RMS the
    // same mean square so far, as after every block they shared), they give the same reduction.
    const auto mode = parts[0].detector.mode();
    shareReduction = linked && parts[1].detector.mode() == mode && parts[0].computer.sameCurve (parts[1].computer)
        && (mode == LevelDetector::Mode::peak || state[0].meanSquare == state[1].meanSquare);
}

// The static gain reduction of one sub-block; false when it is 0 throughout (reduction[] is then
// not written).
template <int Channels>
bool TwinPipeline<Channels>::staticReduction (int channel, float* reduction, float* scratch, const float* key,
                                              int n) noexcept
{
    const ChannelParts& p = parts[channel];
    const bool peak = p.detector.mode() == LevelDetector::Mode::peak;

    // The RMS detector's mean square runs on whether or not its level is needed.
    if (p.computer.neverReduces() && peak)
        return false;

    const float loudest = p.detector.process (scratch, key, n, state[channel].meanSquare);
    if (p.computer.neverReduces() || loudest < p.computer.quietBelow())
        return false;

    p.computer.process (kernels, reduction, scratch);
    return true;
}

// The recurrences that run sample by sample, the reduction envelopes and the gates' followers of
// both channels, in the four lanes of one MaxAffine vector; the gates' decisions and gains follow
// per sub-block from the followers' levels.
template <int Channels>
void TwinPipeline<Channels>::serialPass (const float* const* gateIn, const float* const* reduction,
                                         float* const* followerOut, float* const* envelopeOut,
                                         LevelRange* followerRange, int n) noexcept
{
    using namespace simd;
    constexpr int second = Channels - 1; // a single channel fills both lanes of each kind
    alignas (16) float unused[2][subBlockSize];

    alignas (16)
        const float start[4] = { envelopeSign[0] * running[0].envelopeDb, envelopeSign[1] * running[second].envelopeDb,
                                 running[0].gate.level, running[second].gate.level };

    const float* const rows[4] = { reduction[0], reduction[second], gateIn[0], gateIn[second] };
    float* const outRows[4] = { envelopeOut[0], Channels == 2 ? envelopeOut[1] : unused[0], followerOut[0],
                                Channels == 2 ? followerOut[1] : unused[1] };
    struct Result
    {
        F4 state;
        F4 followerRange; // lowest and -highest of channel 0's follower, then of channel 1's
    };
    const Result result = simd::wide (
        kernels,
        [] (auto, MaxAffine r, F4 v, F4 envelopeSign0, F4 envelopeSign1, const float* target0, const float* target1,
            const float* in0, const float* in1, float* smoothed0, float* smoothed1, float* followed0, float* followed1,
            int count) {
            // Levels are never negative.
            F4 lowest0 = F4::broadcast (HUGE_VALF), highest0 = F4::broadcast (0.0f), lowest1 = lowest0,
               highest1 = highest0;
            // Four samples at a time: the inputs' rows turned into a column per sample, the
            // states' columns back into rows. Rows are whole sub-blocks, so a last short group
            // reads and writes lanes beyond count; its states there repeat the last one.
            for (int i = 0; i < count; i += 4)
            {
                F4 q0 = F4::load (target0 + i), q1 = F4::load (target1 + i), q2 = F4::load (in0 + i),
                   q3 = F4::load (in1 + i);
                transpose (q0, q1, q2, q3);
                F4 v0, v1, v2, v3;
                if (i + 4 <= count)
                {
                    v0 = r.step (v, q0);
                    v1 = r.step (v0, q1);
                    v2 = r.step (v1, q2);
                    v = v3 = r.step (v2, q3);
                }
                else
                {
                    const int left = count - i;
                    v0 = v = r.step (v, q0);
                    v1 = v = left > 1 ? r.step (v, q1) : v;
                    v2 = v = left > 2 ? r.step (v, q2) : v;
                    v3 = v;
                }
                transpose (v0, v1, v2, v3);
                store (smoothed0 + i, envelopeSign0 * v0);
                store (smoothed1 + i, envelopeSign1 * v1);
                store (followed0 + i, v2);
                store (followed1 + i, v3);
                lowest0 = minOf (v2, lowest0);
                highest0 = maxOf (v2, highest0);
                lowest1 = minOf (v3, lowest1);
                highest1 = maxOf (v3, highest1);
            }
            // The four extremes in the lanes of one vector: the columns' smallest of these rows.
            F4 c0 = lowest0, c1 = -highest0, c2 = lowest1, c3 = -highest1;
            transpose (c0, c1, c2, c3);
            return Result { v, minOf (minOf (c0, c1), minOf (c2, c3)) };
        },
        recurrences, F4::load (start), F4::broadcast (envelopeSign[0]), F4::broadcast (envelopeSign[1]), rows[0],
        rows[1], rows[2], rows[3], outRows[0], outRows[1], outRows[2], outRows[3], n);

    alignas (16) float end[4], range[4];
    store (end, result.state);
    store (range, result.followerRange);
    for (int c = 0; c < Channels; ++c)
    {
        running[c].envelopeDb = envelopeSign[c] * end[c];
        running[c].gate.level = end[2 + c];
        followerRange[c] = { range[2 * c], -range[2 * c + 1] };
    }
}

template <int Channels>
void TwinPipeline<Channels>::process (const BlockIO& io, float* grMax) noexcept
{
    alignas (64) float gateIn[2][subBlockSize];
    alignas (64) float key[2][subBlockSize];
    alignas (64) float reduction[2][subBlockSize];
    alignas (64) float envelope[2][subBlockSize];
    alignas (64) float gateGain[2][subBlockSize];
    alignas (64) float followed[2][subBlockSize];
    alignas (64) float scratch[subBlockSize];

    for (int offset = 0; offset < io.numSamples; offset += subBlockSize)
    {
        const int n = std::min (subBlockSize, io.numSamples - offset);
        if (n < subBlockSize)
        {
            // Padding: the vector passes read whole sub-blocks, and the blend reads the envelope
            // and gate gain in whole groups of eight though the serial pass and the gates write
            // only n of them.
            for (int c = 0; c < 2; ++c)
                for (int i = n; i < subBlockSize; ++i)
                    gateIn[c][i] = key[c][i] = envelope[c][i] = gateGain[c][i] = 0.0f;
        }

        // Gate inputs: each channel's own, or the louder of the two when linked.
        const float* gatePtr[2];
        const float* keyPtr[2];
        if (linked)
        {
            louderInto (kernels, gateIn[0], io.main[0] + offset, io.main[1] + offset, n);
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

        // Keys of the detectors.
        switch (io.keys)
        {
            case KeySource::external:
                if (linked || Channels == 1)
                {
                    if (linked && io.keyLast != io.keyFirst)
                        louderInto (kernels, key[0], io.keyFirst + offset, io.keyLast + offset, n);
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
            reduces[c] = staticReduction (c, reduction[c], scratch, keyPtr[c], n);
        }

        // An envelope resting at 0 with nothing to reduce stays exactly 0.
        bool envelopeIdle[2] = { false, false };
        for (int c = 0; c < Channels; ++c)
        {
            if (! reduces[c])
            {
                envelopeIdle[c] = running[c].envelopeDb == 0.0f;
                fill (reduction[c], 0.0f);
                reductionPtr[c] = reduction[c];
            }
        }

        // Linked channels that share one static reduction, with the same ballistics and the same
        // envelope so far, have the same envelope through the sub-block: one exponential serves both.
        const bool sameEnvelope = shareReduction && ! envelopeIdle[0] && running[0].envelopeDb == running[1].envelopeDb
            && parts[0].ballistics == parts[1].ballistics;

        // Linked gates hear the same input; alike and in the same state, they give the same gains.
        const bool sameGate = linked && parts[0].gate == parts[1].gate && running[0].gate == running[1].gate;

        float* envPtr[2] = { envelope[0], envelope[1] };
        float* followedPtr[2] = { followed[0], followed[1] };
        LevelRange followerRange[2];
        serialPass (gatePtr, reductionPtr, followedPtr, envPtr, followerRange, n);
        const float* gains[2] = { gateGain[0], gateGain[1] };
        for (int c = 0; c < Channels; ++c)
        {
            if (c == 1 && sameGate)
            {
                running[1].gate = running[0].gate;
                gains[1] = gains[0];
                break;
            }
            parts[c].gate.gains (kernels, running[c].gate, followed[c], followerRange[c].lowest,
                                 followerRange[c].highest, gateGain[c], n);
        }

        if (sameEnvelope)
            gainsOfEnvelope (kernels, scratch, envelope[0]);
        for (int c = 0; c < Channels; ++c)
        {
            const float peak = blend (kernels, io.main[c] + offset, gains[c], envelope[c],
                                      sameEnvelope ? scratch : nullptr, io.compMix[c].from (offset),
                                      io.outputGain[c].from (offset), io.power.from (offset), n, ! envelopeIdle[c]);
            grMax[c] = std::max (grMax[c], peak);
        }
    }

    if (shareReduction)
        state[1].meanSquare = state[0].meanSquare;
    for (int c = 0; c < Channels; ++c)
    {
        state[c].gateLevel = running[c].gate.level;
        state[c].gateGain = running[c].gate.gain;
        state[c].gateOpen = running[c].gate.open;
        state[c].gateRampDb = running[c].gate.rampDb;
        state[c].gateRamping = running[c].gate.ramping;
        state[c].grEnvelopeDb = running[c].envelopeDb;
    }
}

template class TwinPipeline<1>;
template class TwinPipeline<2>;
} // namespace velmar::dsp
