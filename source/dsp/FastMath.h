#pragma once

// Vectorised log and exp kernels for the block passes. Accurate to a few float ulps, so the
// compressor stays within float noise of a plain log10f / powf formulation while costing a
// handful of multiply-adds per sample.

#include "Simd8.h"

namespace velmar::dsp::fastmath
{
using simd::F4;

// Each function is written once for any vector type V (F4, or the eight lanes of simd::Lanes),
// making its constants with V::broadcast; lanes of either width give the same bits.

// 20 * log10 (v) for positive, normal, finite lanes.
template <typename V>
VELMAR_DSP_INLINE V decibelsOfPositive (V v) noexcept
{
    using namespace simd;
    // Split v = 2^e * m with m in [sqrt(0.5), sqrt(2)), so the series below converges fast.
    const auto bits = bitsOf (v);
    const auto e = shiftRightArithmetic23 (bits - V::Int::broadcast (0x3f3504f3)); // sqrt(0.5); floor division
    const V m = floatOf (bits - shiftLeft23 (e));

    // 20 log10(m) = x P(x) with x = m - 1 in [-0.293, 0.414]: P of degree 7 fitted at Chebyshev
    // nodes, to 8e-7 dB with the coefficients in float. Summed in pairs (Estrin's scheme) and
    // without a division, so that the chain from one sample's input to its level is short and
    // neighbouring groups of samples overlap in the processor.
    const V x = m - V::broadcast (1.0f);
    const V x2 = x * x;
    const V x4 = x2 * x2;
    const V p01 = V::broadcast (8.68588924407959f) + x * V::broadcast (-4.342977523803711f);
    const V p23 = V::broadcast (2.895407199859619f) + x * V::broadcast (-2.168771743774414f);
    const V p45 = V::broadcast (1.7296514511108398f) + x * V::broadcast (-1.5007659196853638f);
    const V p67 = V::broadcast (1.4007080793380737f) + x * V::broadcast (-0.8594992160797119f);
    const V dbOfM = x * ((p01 + x2 * p23) + x4 * (p45 + x2 * p67));

    // 20 log10(2) split so that e * hi is exact for every float exponent.
    constexpr float dbPerOctaveHi = 6.0205078125f; // 6165 / 1024
    constexpr float dbPerOctaveLo = 9.21007796241824e-05f; // 20 log10(2) - hi
    const V ef = toFloat (e);
    return ef * V::broadcast (dbPerOctaveHi) + (ef * V::broadcast (dbPerOctaveLo) + dbOfM);
}

// 2^y for lanes in [-125, 127].
template <typename V>
VELMAR_DSP_INLINE V exp2InRange (V y) noexcept
{
    using namespace simd;
    constexpr float roundingMagic = 12582912.0f; // 1.5 * 2^23: adding it rounds to an integer
    const V shifted = y + V::broadcast (roundingMagic);
    const V n = shifted - V::broadcast (roundingMagic);
    const V f = y - n; // in [-0.5, 0.5]

    // Taylor series of 2^f to the 7th power: truncation error below 5e-9 on [-0.5, 0.5]. Summed in
    // pairs (Estrin's scheme) rather than by Horner's rule: the same terms with a third of the
    // dependent steps, so that neighbouring groups of samples overlap in the processor.
    const V f2 = f * f;
    const V f4 = f2 * f2;
    const V p01 = V::broadcast (1.0f) + f * V::broadcast (0.6931471805599453f);
    const V p23 = V::broadcast (0.2402265069591007f) + f * V::broadcast (0.055504108664821576f);
    const V p45 = V::broadcast (0.009618129107628477f) + f * V::broadcast (0.0013333558146428441f);
    const V p67 = V::broadcast (0.00015403530393381606f) + f * V::broadcast (1.5252733804059838e-05f);
    const V p = (p01 + f2 * p23) + f4 * (p45 + f2 * p67);

    const auto exponent = bitsOf (shifted) - bitsOf (V::broadcast (roundingMagic));
    return floatOf (bitsOf (p) + shiftLeft23 (exponent));
}

// 10^(-dB / 20): the linear gain of a reduction of dB decibels (dB >= 0).
template <typename V>
VELMAR_DSP_INLINE V gainOfReductionDb (V reductionDb) noexcept
{
    using namespace simd;
    // One multiply instead of a divide and a multiply; the rounding differs by an ulp at most.
    constexpr float minusLog2Of10Over20 = -0.16609640474436813f;
    const V y = reductionDb * V::broadcast (minusLog2Of10Over20);
    return exp2InRange (maxOf (y, V::broadcast (-125.0f))); // far below audibility; keeps the result normal
}

// 10^(dB / 20) of one value (dB <= 0), for the gate's steps one sample at a time.
inline float gainOfDb (float dB) noexcept { return simd::firstLane (gainOfReductionDb (F4::broadcast (-dB))); }
} // namespace velmar::dsp::fastmath
