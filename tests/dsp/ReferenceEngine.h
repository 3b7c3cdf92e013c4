#pragma once

// Sample-by-sample model of the engine, written for clarity rather than speed: every
// level goes through log10f and every gain through powf. The fast engine is checked
// against it.

#include "dsp/TwinEngine.h"

namespace velmar::dsp::reference
{
// One gate step with gate input g; updates gateLevel, gateOpen and gateGain.
void gateStep (ChannelDspState& state, const ChannelSettings& settings, const BlockConstants& constants, float g);

// One detector and gain-computer step with key k; updates meanSquare (RMS mode) and grEnvelopeDb.
void compressorStep (ChannelDspState& state, const ChannelSettings& settings, const BlockConstants& constants, float k);

// The static curve alone: gain reduction in dB for a level in dBFS.
float staticGainReductionDb (const ChannelSettings& settings, float levelDbfs);

void processBlock (ChannelDspState state[2], const ChannelSettings settings[2], const BlockConstants& constants,
                   const BlockIO& io, float grMax[2]);
} // namespace velmar::dsp::reference
