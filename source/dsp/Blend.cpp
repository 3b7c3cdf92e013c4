#include "Blend.h"

#include "FastMath.h"
#include "SubBlock.h"

namespace velmar::dsp
{
using namespace block;

namespace
{
template <typename V, typename Group>
VELMAR_DSP_INLINE V groupOf (const Ramp& ramp, Group g) noexcept
{
    // A ramp with a per-sample array is read from it; a ramp without one is broadcast as its
    // steady value.
    return ramp.values != nullptr ? loadGroup<V> (ramp.values, g) : V::broadcast (ramp.steady);
}

// Where the blend's reduction gain G comes from: no reduction (G = 1), the envelope's own
// exponential, or gains already computed from an envelope the same to the bit.
enum class ReductionGain
{
    none,
    fromEnvelope,
    given
};

// AtRest: m and p steady at 1, where the blend reduces to x + (x g G o - x) and the displayed
// reduction to e; the same bits as the full blend with those values.
template <ReductionGain Kind, bool AtRest, typename Lanes>
VELMAR_DSP_INLINE float blendKernel (Lanes, float* x, const float* gateGain, const float* envelope,
                                     const float* envelopeGain, Ramp mix, Ramp makeUp, Ramp power, int count) noexcept
{
    using namespace simd;
    using V = typename Lanes::Vector;
    constexpr bool withReduction = Kind != ReductionGain::none;
    // The gain law, per sample: y = x · gate · (m · G · o + 1 − m), and the output is x + p · (y −
    // x). For example, with m = 0.5, G = 0.5, o = 1, gate = 1 and p = 1, this gives y = 0.75x.
    // With p = 0 the input passes through unchanged.
    const V one = V::broadcast (1.0f);
    V loudest = V::broadcast (0.0f);
    forGroups (count, [&] (auto g) {
        const V in = loadGroup<V> (x, g);
        const V o = groupOf<V> (makeUp, g);
        V reductionDb = V::broadcast (0.0f), gain = one;
        if constexpr (withReduction)
            reductionDb = V::load (envelope + g.start);
        if constexpr (Kind == ReductionGain::fromEnvelope)
            gain = fastmath::gainOfReductionDb (reductionDb);
        if constexpr (Kind == ReductionGain::given)
            gain = V::load (envelopeGain + g.start);

        if constexpr (AtRest)
        {
            const V y = in * V::load (gateGain + g.start) * (withReduction ? gain * o : o);
            storeGroup (x, g, in + (y - in));
            loudest = maxOf (reductionDb, loudest);
        }
        else
        {
            const V m = groupOf<V> (mix, g), p = groupOf<V> (power, g);
            const V weighted = withReduction ? m * gain * o : m * o;
            const V y = in * V::load (gateGain + g.start) * (weighted + (one - m));
            storeGroup (x, g, in + p * (y - in));
            // The displayed reduction is scaled by mix and power, so a 6 dB reduction at m = 0.5
            // and p = 1 shows as 3 dB.
            loudest = maxOf (m * reductionDb * p, loudest); // padding lanes of a per-sample m give 0
        }
    });
    // `loudest` starts at 0, so the result is never below 0, even for a block whose reductions are
    // all negative.
    return horizontalMax (loudest);
}
} // namespace

float blend (Kernels kernels, float* x, const float* gateGain, const float* envelope, const float* envelopeGain,
             Ramp mix, Ramp makeUp, Ramp power, int n, bool withReduction) noexcept
{
    const auto run = [&] (auto body) {
        return simd::wide (kernels, body, x, gateGain, envelope, envelopeGain, mix, makeUp, power, n);
    };
    // Only both ramps being steady at exactly 1 counts as at rest. Any per-sample ramp, or any
    // other steady value, takes the full-blend kernel.
    const bool atRest = mix.isSteadyAt (1.0f) && power.isSteadyAt (1.0f);
    if (! withReduction)
        return atRest ? run ([] (auto... a) { return blendKernel<ReductionGain::none, true> (a...); })
                      : run ([] (auto... a) { return blendKernel<ReductionGain::none, false> (a...); });
    // When precomputed gains are supplied they are used instead of exponentials, so the envelope
    // they came from must match this one.
    if (envelopeGain != nullptr)
        return atRest ? run ([] (auto... a) { return blendKernel<ReductionGain::given, true> (a...); })
                      : run ([] (auto... a) { return blendKernel<ReductionGain::given, false> (a...); });
    return atRest ? run ([] (auto... a) { return blendKernel<ReductionGain::fromEnvelope, true> (a...); })
                  : run ([] (auto... a) { return blendKernel<ReductionGain::fromEnvelope, false> (a...); });
}

void gainsOfEnvelope (Kernels kernels, float* gains, const float* envelope) noexcept
{
    simd::wide (
        kernels,
        [] (auto lanes, float* out, const float* in) {
            using V = typename decltype (lanes)::Vector;
            // Always fills exactly subBlockSize gains in steps of groupSize, so both buffers must
            // hold a full sub-block, whatever the block length passed to `blend`.
            for (int i = 0; i < subBlockSize; i += groupSize)
                simd::store (out + i, fastmath::gainOfReductionDb (V::load (in + i)));
        },
        gains, envelope);
}
} // namespace velmar::dsp
