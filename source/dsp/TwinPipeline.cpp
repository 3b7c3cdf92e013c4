#include "TwinPipeline.h"

#include "Blend.h"
#include "SubBlock.h"

#include <algorithm>
#include <cmath>

namespace velmar::dsp
{
using namespace block;

template <int Channels>
TwinPipeline<Channels>::TwinPipeline (Kernels kernelsToRun, ChannelDspState* channelState,
                                      const ChannelSettings* settings, const BlockConstants& constants,
                                      bool link) noexcept
    : kernels (kernelsToRun), state (channelState), linked (Channels == 2 && link)
{
    for (int c = 0; c < Channels; ++c)
        parts[c] = ChannelParts::from (settings[c], constants, state[c].boundaries);

    constexpr int second = Channels - 1;
    const MaxAffine::Lane lanes[4] = { parts[0].ballistics.lane(), parts[second].ballistics.lane(),
                                       parts[0].gate.followerLane(), parts[second].gate.followerLane() };
    recurrences = MaxAffine (lanes[0], lanes[1], lanes[2], lanes[3]);
    envelopeSign[0] = lanes[0].sign;
    envelopeSign[1] = lanes[1].sign;

    sharing.reduction = shareReductionForBlock();
}

template <int Channels>
void TwinPipeline<Channels>::process (const BlockIO& io, float* grMax) noexcept
{
    Rows rows;
    for (int offset = 0; offset < io.numSamples; offset += subBlockSize)
    {
        const int n = std::min (subBlockSize, io.numSamples - offset);
        if (n < subBlockSize)
            rows.zeroPaddingFrom (n);

        const Inputs in = routeInputs (io, offset, n, rows);
        const Targets targets = staticReductions (in, rows, n);
        decideSubBlockSharing (targets);

        LevelRange followerRange[2];
        serialPass (in, targets, rows, followerRange, n);

        const float* gateGain[2];
        gateGains (rows, followerRange, gateGain, n);
        blendOutputs (io, offset, n, rows, gateGain, grMax);
    }
    finishMeanSquares();
}

// ---- sharing (see Sharing) ----------------------------------------------------------------

template <int Channels>
bool TwinPipeline<Channels>::shareReductionForBlock() const noexcept
{
    const auto mode = parts[0].detector.mode();
    return linked && parts[1].detector.mode() == mode && parts[0].computer.sameCurve (parts[1].computer)
        && (mode == LevelDetector::Mode::peak || state[0].meanSquare == state[1].meanSquare);
}

template <int Channels>
void TwinPipeline<Channels>::decideSubBlockSharing (const Targets& targets) noexcept
{
    for (int c = 0; c < Channels; ++c)
        sharing.envelopeIdle[c] = ! targets.reduces[c] && state[c].grEnvelopeDb == 0.0f;
    sharing.envelope = sharing.reduction && ! sharing.envelopeIdle[0] && state[0].grEnvelopeDb == state[1].grEnvelopeDb
        && parts[0].ballistics == parts[1].ballistics;
    sharing.gate = linked && parts[0].gate == parts[1].gate && state[0].gate == state[1].gate;
}

// ---- the steps ----------------------------------------------------------------------------

template <int Channels>
void TwinPipeline<Channels>::Rows::zeroPaddingFrom (int n) noexcept
{
    // The serial pass and the gates write only n samples of the envelopes and gate gains.
    for (int c = 0; c < 2; ++c)
        for (int i = n; i < subBlockSize; ++i)
            gateIn[c][i] = key[c][i] = envelope[c][i] = gateGain[c][i] = 0.0f;
}

// 1. The gates' inputs: each channel's own, or the louder of the two when linked. The detectors'
// keys: the gates' inputs, the side-chain (the louder of its channels when linked) or silence.
template <int Channels>
auto TwinPipeline<Channels>::routeInputs (const BlockIO& io, int offset, int n, Rows& rows) const noexcept -> Inputs
{
    Inputs in { { rows.gateIn[0], rows.gateIn[1] }, { rows.key[0], rows.key[1] } };
    if (linked)
    {
        louderInto (kernels, rows.gateIn[0], io.main[0] + offset, io.main[1] + offset, n);
        in.gateIn[1] = rows.gateIn[0];
    }
    else
    {
        for (int c = 0; c < Channels; ++c)
            absoluteInto (rows.gateIn[c], io.main[c] + offset, n);
    }

    switch (io.keys)
    {
        case KeySource::external:
            if (linked || Channels == 1)
            {
                if (linked && io.keyLast != io.keyFirst)
                    louderInto (kernels, rows.key[0], io.keyFirst + offset, io.keyLast + offset, n);
                else
                    absoluteInto (rows.key[0], io.keyFirst + offset, n);
                in.key[1] = rows.key[0];
            }
            else
            {
                absoluteInto (rows.key[0], io.keyFirst + offset, n);
                if (io.keyLast != io.keyFirst)
                    absoluteInto (rows.key[1], io.keyLast + offset, n);
                else
                    in.key[1] = rows.key[0];
            }
            break;
        case KeySource::silent:
            fill (rows.key[0], 0.0f);
            in.key[1] = rows.key[0];
            break;
        case KeySource::own:
        default:
            in.key[0] = in.gateIn[0];
            in.key[1] = in.gateIn[1];
            break;
    }
    return in;
}

// 2. Each channel's target; a channel whose target is 0 throughout gets a row of zeros.
template <int Channels>
auto TwinPipeline<Channels>::staticReductions (const Inputs& in, Rows& rows, int n) noexcept -> Targets
{
    Targets targets { { rows.target[0], rows.target[1] }, { false, false } };
    for (int c = 0; c < Channels; ++c)
    {
        if (c == 1 && sharing.reduction)
        {
            targets.reduces[1] = targets.reduces[0];
            targets.row[1] = targets.row[0];
            break;
        }
        targets.reduces[c] = staticReduction (c, rows.target[c], rows.level, in.key[c], n);
    }
    for (int c = 0; c < Channels; ++c)
    {
        if (! targets.reduces[c])
        {
            fill (rows.target[c], 0.0f);
            targets.row[c] = rows.target[c];
        }
    }
    return targets;
}

// One channel's target over a sub-block; false when it is 0 throughout (target[] is then not
// written).
template <int Channels>
bool TwinPipeline<Channels>::staticReduction (int channel, float* target, float* level, const float* key,
                                              int n) noexcept
{
    const ChannelParts& p = parts[channel];
    const bool peak = p.detector.mode() == LevelDetector::Mode::peak;

    // The RMS detector's mean square runs on whether or not its level is needed.
    if (p.computer.neverReduces() && peak)
        return false;

    const float loudest = p.detector.process (level, key, n, state[channel].meanSquare);
    if (p.computer.neverReduces() || loudest < p.computer.quietBelow())
        return false;

    p.computer.process (kernels, target, level);
    return true;
}

// 3. The recurrences that run sample by sample, the envelopes and the gates' followers of both
// channels, in the four lanes of one MaxAffine vector; also the range of each follower, which
// lets the gates skip their decisions per sample.
template <int Channels>
void TwinPipeline<Channels>::serialPass (const Inputs& in, const Targets& targets, Rows& rows,
                                         LevelRange* followerRange, int n) noexcept
{
    using namespace simd;
    constexpr int second = Channels - 1; // a single channel fills both lanes of each kind
    alignas (16) float unused[2][subBlockSize];

    alignas (16)
        const float start[4] = { envelopeSign[0] * state[0].grEnvelopeDb, envelopeSign[1] * state[second].grEnvelopeDb,
                                 state[0].gate.level, state[second].gate.level };

    float* const secondEnvelope = Channels == 2 ? rows.envelope[1] : unused[0];
    float* const secondFollower = Channels == 2 ? rows.follower[1] : unused[1];
    struct Result
    {
        F4 state;
        F4 followerRange; // lowest and -highest of channel 0's follower, then of channel 1's
    };
    const Result result = simd::wide (
        kernels,
        [] (auto, MaxAffine r, F4 v, F4 envelopeSign0, F4 envelopeSign1, const float* target0, const float* target1,
            const float* gateIn0, const float* gateIn1, float* envelope0, float* envelope1, float* follower0,
            float* follower1, int count) {
            // Levels are never negative.
            F4 lowest0 = F4::broadcast (HUGE_VALF), highest0 = F4::broadcast (0.0f), lowest1 = lowest0,
               highest1 = highest0;
            // Four samples at a time: the inputs' rows turned into a column per sample, the
            // states' columns back into rows. Rows are whole sub-blocks, so a last short group
            // reads and writes lanes beyond count; its states there repeat the last one.
            for (int i = 0; i < count; i += 4)
            {
                F4 q0 = F4::load (target0 + i), q1 = F4::load (target1 + i), q2 = F4::load (gateIn0 + i),
                   q3 = F4::load (gateIn1 + i);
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
                store (envelope0 + i, envelopeSign0 * v0);
                store (envelope1 + i, envelopeSign1 * v1);
                store (follower0 + i, v2);
                store (follower1 + i, v3);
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
        recurrences, F4::load (start), F4::broadcast (envelopeSign[0]), F4::broadcast (envelopeSign[1]), targets.row[0],
        targets.row[second], in.gateIn[0], in.gateIn[second], rows.envelope[0], secondEnvelope, rows.follower[0],
        secondFollower, n);

    alignas (16) float end[4], range[4];
    store (end, result.state);
    store (range, result.followerRange);
    for (int c = 0; c < Channels; ++c)
    {
        state[c].grEnvelopeDb = envelopeSign[c] * end[c];
        state[c].gate.level = end[2 + c];
        followerRange[c] = { range[2 * c], -range[2 * c + 1] };
    }
}

// 4. Each gate's gains over the sub-block, from its follower's levels.
template <int Channels>
void TwinPipeline<Channels>::gateGains (Rows& rows, const LevelRange* followerRange, const float** gains,
                                        int n) noexcept
{
    gains[0] = rows.gateGain[0];
    gains[1] = rows.gateGain[1];
    for (int c = 0; c < Channels; ++c)
    {
        if (c == 1 && sharing.gate)
        {
            state[1].gate = state[0].gate;
            gains[1] = gains[0];
            break;
        }
        parts[c].gate.gains (kernels, state[c].gate, rows.follower[c], followerRange[c].lowest,
                             followerRange[c].highest, rows.gateGain[c], n);
    }
}

// 5. Each channel's output and the largest reduction it displays.
template <int Channels>
void TwinPipeline<Channels>::blendOutputs (const BlockIO& io, int offset, int n, Rows& rows,
                                           const float* const* gateGain, float* grMax) noexcept
{
    if (sharing.envelope)
        gainsOfEnvelope (kernels, rows.envelopeGain, rows.envelope[0]);
    for (int c = 0; c < Channels; ++c)
    {
        const float peak = blend (kernels, io.main[c] + offset, gateGain[c], rows.envelope[c],
                                  sharing.envelope ? rows.envelopeGain : nullptr, io.compMix[c].from (offset),
                                  io.outputGain[c].from (offset), io.power.from (offset), n, ! sharing.envelopeIdle[c]);
        grMax[c] = std::max (grMax[c], peak);
    }
}

template <int Channels>
void TwinPipeline<Channels>::finishMeanSquares() noexcept
{
    // Channel 1's detector did not run while it shared channel 0's target.
    if (sharing.reduction)
        state[1].meanSquare = state[0].meanSquare;
}

template class TwinPipeline<1>;
template class TwinPipeline<2>;
} // namespace velmar::dsp
