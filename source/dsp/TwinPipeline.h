#pragma once

// The signal path of one block for one or two channels: the gate inputs and keys routed from the
// main and side-chain inputs, per channel a level detector, gain computer, ballistics and gate, and
// the output blend with the processor's per-sample ramps. runEngine() (Engine.h) is its front door;
// reference/ReferenceEngine.h states the same path one sample at a time, and this one must match it.

#include "Ballistics.h"
#include "GainComputer.h"
#include "Gate.h"
#include "LevelDetector.h"
#include "EngineTypes.h"

namespace velmar::dsp
{
// One channel's parts as its settings make them for one block.
struct ChannelParts
{
    LevelDetector detector;
    GainComputer computer;
    Ballistics ballistics;
    Gate gate;

    // The gain computer's and the gate's boundaries take a search to find, so they are kept in
    // `cache` and found again only when the settings they come from change.
    static ChannelParts from (const ChannelSettings& settings, const BlockConstants& constants,
                              ChannelDspState::Boundaries& cache) noexcept;
};

template <int Channels>
class TwinPipeline
{
public:
    static_assert (Channels == 1 || Channels == 2, "one or two channels");

    // Reads each channel's state; linked is only honoured with two channels. Every vector pass runs
    // the given kernels.
    TwinPipeline (Kernels kernels, ChannelDspState* state, const ChannelSettings* settings,
                  const BlockConstants& constants, bool linked) noexcept;

    // Processes io in place and stores the channels' state back; see runEngine().
    void process (const BlockIO& io, float* grMax) noexcept;

private:
    struct Running
    {
        Gate::State gate;
        float envelopeDb = 0.0f;
    };

    struct LevelRange
    {
        float lowest = 0.0f, highest = 0.0f;
    };

    bool staticReduction (int channel, float* reduction, float* scratch, const float* key, int n) noexcept;
    void serialPass (const float* const* gateIn, const float* const* reduction, float* const* followerOut,
                     float* const* envelopeOut, LevelRange* followerRange, int n) noexcept;

    const Kernels kernels;
    ChannelDspState* state;
    const bool linked;
    ChannelParts parts[2];
    Running running[2];

    // The serial pass's recurrences, fixed for the block: both channels' envelopes, then both
    // followers (a single channel fills both lanes of each kind), and each envelope lane's sign.
    MaxAffine recurrences;
    float envelopeSign[2] = { 1.0f, 1.0f };
    bool shareReduction = false; // both channels compute the same static reduction
};

extern template class TwinPipeline<1>;
extern template class TwinPipeline<2>;
} // namespace velmar::dsp
