#pragma once

// Helpers for the passes over one sub-block (BlockSizes.h). Scratch arrays are whole sub-blocks
// whose padding lanes beyond the used samples are 0; host buffers are read and written only up to
// the used length, the last group going through a small padded copy.

#include "BlockSizes.h"
#include "Simd8.h"

namespace velmar::dsp::block
{
static_assert (sizeof (simd::F8Pair) == groupSize * sizeof (float), "a group fills the lanes of the widest vectors");

using simd::F4;

// A group of groupSize consecutive samples; only the last group of a partial sub-block is short.
struct FullGroup
{
    int start;
};

struct ShortGroup
{
    int start, count;
};

template <typename V>
VELMAR_DSP_INLINE V loadGroup (const float* p, FullGroup g) noexcept
{
    return V::load (p + g.start);
}
template <typename V>
VELMAR_DSP_INLINE void storeGroup (float* p, FullGroup g, V v) noexcept
{
    simd::store (p + g.start, v);
}

template <typename V>
VELMAR_DSP_INLINE V loadGroup (const float* p, ShortGroup g) noexcept
{
    alignas (32) float lanes[groupSize] = {};
    for (int i = 0; i < g.count; ++i)
        lanes[i] = p[g.start + i];
    return V::load (lanes);
}

template <typename V>
VELMAR_DSP_INLINE void storeGroup (float* p, ShortGroup g, V v) noexcept
{
    alignas (32) float lanes[groupSize];
    simd::store (lanes, v);
    for (int i = 0; i < g.count; ++i)
        p[g.start + i] = lanes[i];
}

// body is a generic lambda, instantiated once for whole groups (the hot loop, where it inlines
// into straight vector code) and once for the short tail.
template <typename Body>
VELMAR_DSP_INLINE void forGroups (int n, Body body) noexcept
{
    int i = 0;
    for (; i + groupSize <= n; i += groupSize)
        body (FullGroup { i });
    if (i < n)
        body (ShortGroup { i, n - i });
}

// |src| into a scratch sub-block (a bitwise and, as fast in pairs of four-lane vectors).
inline void absoluteInto (float* dst, const float* src, int n) noexcept
{
    forGroups (n, [&] (auto g) { simd::store (dst + g.start, simd::absOf (loadGroup<simd::F8Pair> (src, g))); });
}

// max(|a|, |b|) into a scratch sub-block, picking |b| only when strictly larger, as a scalar max would.
inline void louderInto (Kernels kernels, float* dst, const float* a, const float* b, int n) noexcept
{
    simd::wide (
        kernels,
        [] (auto lanes, float* d, const float* first, const float* second, int count) {
            using V = typename decltype (lanes)::Vector;
            forGroups (count, [&] (auto g) {
                simd::store (
                    d + g.start,
                    simd::maxOf (simd::absOf (loadGroup<V> (second, g)), simd::absOf (loadGroup<V> (first, g))));
            });
        },
        dst, a, b, n);
}

// The largest value of a whole sub-block.
inline float loudestOf (const float* v) noexcept
{
    F4 m = F4::load (v);
    for (int i = 4; i < subBlockSize; i += 4)
        m = simd::maxOf (F4::load (v + i), m);
    return simd::horizontalMax (m);
}

// The smallest and the largest of n values.
inline void extremesOf (const float* v, int n, float& lowest, float& highest) noexcept
{
    F4 low = F4::broadcast (v[0]), high = low;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const F4 x = F4::load (v + i);
        low = simd::minOf (x, low);
        high = simd::maxOf (x, high);
    }
    lowest = -simd::horizontalMax (-low);
    highest = simd::horizontalMax (high);
    for (; i < n; ++i)
    {
        lowest = v[i] < lowest ? v[i] : lowest;
        highest = v[i] > highest ? v[i] : highest;
    }
}

inline void fill (float* dst, float value) noexcept
{
    for (int i = 0; i < subBlockSize; i += 4)
        simd::store (dst + i, F4::broadcast (value));
}
} // namespace velmar::dsp::block
