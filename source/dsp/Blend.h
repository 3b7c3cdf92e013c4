#pragma once

// The output stage of one channel over one sub-block, eight samples at a time. With x the input,
// g the gate's gain, G = 10^(-e / 20) the gain of the reduction envelope e, m the compressor's
// weight, o the make-up gain and p the power ramp, the output is
//
//     y = x g (m G o + 1 - m), blended in as x + p (y - x),
//
// and the displayed reduction is the largest m e p.

#include "EngineTypes.h"
#include "Kernels.h"

namespace velmar::dsp
{
// Blends n samples of x in place and returns the largest displayed reduction. gateGain and
// envelope are whole sub-blocks. envelopeGain: G of the same envelope already computed (a whole
// sub-block), or null to compute it here. withReduction false: the envelope is exactly 0 throughout,
// so G = 1 and nothing is displayed.
float blend (Kernels kernels, float* x, const float* gateGain, const float* envelope, const float* envelopeGain,
             Ramp mix, Ramp makeUp, Ramp power, int n, bool withReduction) noexcept;

// G = 10^(-e / 20) of a whole sub-block of envelope.
void gainsOfEnvelope (Kernels kernels, float* gains, const float* envelope) noexcept;
} // namespace velmar::dsp
