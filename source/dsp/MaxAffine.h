#pragma once

// The engine's sample-by-sample recurrences share one form,
//
//     v' = max (rise * v + riseInput * q, fall * v + fallInput * q)
//
// for a state v and an input q per sample, and run four at a time in the lanes of one vector: a
// step is two multiply-adds and a max, with nothing else on the path from one sample to the next.
// The gate's peak follower is max (c * v, q); the reduction envelope's attack and release steps
// are the two terms (see Ballistics::lane).

#include "Simd.h"

namespace velmar::dsp
{
class MaxAffine
{
public:
    // One lane's coefficients. The lane's state is sign * the recurrence's value: a lane whose
    // choice is the smaller term runs negated, where the smaller becomes the larger.
    struct Lane
    {
        float rise = 0.0f, riseInput = 0.0f, fall = 0.0f, fallInput = 0.0f;
        float sign = 1.0f;
    };

    MaxAffine() = default;
    MaxAffine (const Lane& l0, const Lane& l1, const Lane& l2, const Lane& l3) noexcept
        : rise (lanes (l0.rise, l1.rise, l2.rise, l3.rise)),
          riseInput (lanes (l0.riseInput, l1.riseInput, l2.riseInput, l3.riseInput)),
          fall (lanes (l0.fall, l1.fall, l2.fall, l3.fall)),
          fallInput (lanes (l0.fallInput, l1.fallInput, l2.fallInput, l3.fallInput))
    {}

    simd::F4 step (simd::F4 v, simd::F4 q) const noexcept
    {
        return simd::maxOf (rise * v + riseInput * q, fall * v + fallInput * q);
    }

    // One lane alone, in the recurrence's own sign: the one-sample form of the same step.
    static float step (const Lane& l, float value, float input) noexcept
    {
        using namespace simd;
        return l.sign * firstLane (MaxAffine (l, l, l, l).step (F4::broadcast (l.sign * value), F4::broadcast (input)));
    }

private:
    static simd::F4 lanes (float a, float b, float c, float d) noexcept
    {
        alignas (16) const float v[4] = { a, b, c, d };
        return simd::F4::load (v);
    }

    simd::F4 rise {}, riseInput {}, fall {}, fallInput {};
};
} // namespace velmar::dsp
