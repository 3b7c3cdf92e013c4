#pragma once

// The signal path of one block for one or two channels, sub-block by sub-block:
//
//   1. route the inputs     the gates' inputs and the detectors' keys, rectified, from the main
//                           and side-chain inputs
//   2. static reductions    per channel the level detector and the gain computer: the target,
//                           the reduction in dB that the channel's envelope heads for
//   3. the serial pass      the recurrences that run sample by sample: each channel's envelope
//                           (the ballistics applied to its target) and its gate's peak follower
//   4. the gate gains       each gate's gain per sample, from its follower
//   5. the blend            the output from the input, the gate gain, the envelope's gain and the
//                           processor's per-sample ramps (Blend.h)
//
// runEngine() (Engine.h) is its front door; reference/ReferenceEngine.h states the same path one
// sample at a time, and this one must match it.

#include "BlockSizes.h"
#include "ChannelParts.h"
#include "EngineTypes.h"
#include "Kernels.h"
#include "MaxAffine.h"

namespace velmar::dsp
{
template <int Channels>
class TwinPipeline
{
public:
    static_assert (Channels == 1 || Channels == 2, "one or two channels");

    // Works on each channel's state in place; linked is only honoured with two channels. Every
    // vector pass runs the given kernels.
    TwinPipeline (Kernels kernels, ChannelDspState* state, const ChannelSettings* settings,
                  const BlockConstants& constants, bool linked) noexcept;

    // Processes io in place; see runEngine().
    void process (const BlockIO& io, float* grMax) noexcept;

private:
    static constexpr int subBlockSize = block::subBlockSize;

    // One sub-block's rows per channel. The vector passes read whole sub-blocks and the blend reads
    // whole groups, so the rows that are written only up to the used length have their padding
    // zeroed (zeroPaddingFrom).
    struct Rows
    {
        alignas (64) float gateIn[2][subBlockSize]; // the gate's input, rectified
        alignas (64) float key[2][subBlockSize]; // the detector's key, rectified
        alignas (64) float target[2][subBlockSize]; // static reduction in dB
        alignas (64) float envelope[2][subBlockSize]; // the target through the ballistics, in dB
        alignas (64) float follower[2][subBlockSize]; // the gate's peak follower, linear
        alignas (64) float gateGain[2][subBlockSize];
        alignas (64) float level[subBlockSize]; // one detector's levels, on their way to its target
        alignas (64) float envelopeGain[subBlockSize]; // 10^(-envelope / 20) where the channels share it

        void zeroPaddingFrom (int n) noexcept;
    };

    // The rows each channel reads: its own, or another one's where both read the same.
    struct Inputs
    {
        const float* gateIn[2];
        const float* key[2];
    };
    struct Targets
    {
        const float* row[2];
        bool reduces[2]; // false: the target is 0 throughout
    };

    struct LevelRange
    {
        float lowest = 0.0f, highest = 0.0f;
    };

    // Work the second channel would repeat to the bit is done once, and work whose result is known
    // is skipped. Each shortcut is taken only where its result cannot differ from the long way's:
    //  - reduction: linked detectors hear the same key; of the same kind, with the same curve (and
    //    for RMS the same mean square so far, as after every block they shared) they give the same
    //    target. Decided for the block; channel 1 then takes channel 0's target.
    //  - envelopeIdle[c]: an envelope resting at exactly 0 with a target of 0 throughout stays 0, so
    //    the blend takes no exponential (G = 1) and displays nothing.
    //  - envelope: channels that share the target, with the same ballistics and the same envelope so
    //    far, have the same envelope through the sub-block: one exponential serves both.
    //  - gate: linked gates hear the same input; alike and in the same state, they give the same
    //    gains, and channel 1 takes channel 0's.
    // All but the first are decided per sub-block, after the static reductions and before the
    // serial pass moves the states they compare.
    struct Sharing
    {
        bool reduction = false;
        bool envelopeIdle[2] = { false, false };
        bool envelope = false;
        bool gate = false;
    };

    bool shareReductionForBlock() const noexcept;
    void decideSubBlockSharing (const Targets& targets) noexcept;

    Inputs routeInputs (const BlockIO& io, int offset, int n, Rows& rows) const noexcept;
    Targets staticReductions (const Inputs& in, Rows& rows, int n) noexcept;
    bool staticReduction (int channel, float* target, float* level, const float* key, int n) noexcept;
    void serialPass (const Inputs& in, const Targets& targets, Rows& rows, LevelRange* followerRange, int n) noexcept;
    void gateGains (Rows& rows, const LevelRange* followerRange, const float** gains, int n) noexcept;
    void blendOutputs (const BlockIO& io, int offset, int n, Rows& rows, const float* const* gateGain,
                       float* grMax) noexcept;
    void finishMeanSquares() noexcept;

    const Kernels kernels;
    ChannelDspState* state;
    const bool linked;
    ChannelParts parts[2];
    Sharing sharing;

    // The serial pass's recurrences, fixed for the block: both channels' envelopes, then both
    // followers (a single channel fills both lanes of each kind), and each envelope lane's sign.
    MaxAffine recurrences;
    float envelopeSign[2] = { 1.0f, 1.0f };
};

extern template class TwinPipeline<1>;
extern template class TwinPipeline<2>;
} // namespace velmar::dsp
