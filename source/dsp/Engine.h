#pragma once

// The engine's front door: runEngine() processes one call's worth of one or two channels through
// the pipeline of TwinPipeline.h, the processor calling it once per chunk (BlockSizes.h).
// Real-time safe: no allocation, no locks, no exceptions. What it computes is stated plainly in
// reference/ReferenceEngine.h, which the tests hold it to.

#include "BlockSizes.h"
#include "EngineTypes.h"
#include "Kernels.h"

namespace velmar::dsp
{
// Processes io.numSamples samples in place. State carries over exactly between calls, so a host
// block may be processed in any number of chunks. grMax[c] is raised to the largest
// m * grEnvelopeDb * p seen in channel c (it is never lowered).
void runEngine (Kernels kernels, ChannelDspState state[2], const ChannelSettings settings[2],
                const BlockConstants& constants, const BlockIO& io, float grMax[2]) noexcept;

// The same with the fastest kernels this processor runs (kernelsForThisProcessor()).
void runEngine (ChannelDspState state[2], const ChannelSettings settings[2], const BlockConstants& constants,
                const BlockIO& io, float grMax[2]) noexcept;
} // namespace velmar::dsp
