#pragma once

// The signal path stated plainly, one sample at a time: every level through log10f, every gain
// through powf, no sub-blocks, no vectors, no shortcuts. This is what the engine computes; the
// fast pipeline (TwinPipeline.h) and each of its kernels must give the same result, to the bit
// where the equivalence tests compare bits (the gate's decisions and state, the RMS mean square)
// and within their stated float tolerance elsewhere.
//
// A library of its own (velmar_dsp_reference), linked by the tests and the benchmarks and never
// by the plug-in.

#include "dsp/EngineTypes.h"

namespace velmar::dsp::reference
{
// One gate step with gate input g; updates state.gate.
void gateStep (ChannelDspState& state, const ChannelSettings& settings, const BlockConstants& constants, float g);

// One detector and gain-computer step with key k; updates meanSquare (RMS mode) and grEnvelopeDb.
void compressorStep (ChannelDspState& state, const ChannelSettings& settings, const BlockConstants& constants, float k);

// The static curve alone: gain reduction in dB for a level in dBFS.
float staticGainReductionDb (const ChannelSettings& settings, float levelDbfs);

// The whole path over io, with the same contract as dsp::runEngine (Engine.h).
void runEngine (ChannelDspState state[2], const ChannelSettings settings[2], const BlockConstants& constants,
                const BlockIO& io, float grMax[2]);
} // namespace velmar::dsp::reference
