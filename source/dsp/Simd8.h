#pragma once

// Eight-lane float vectors for the engine's widest passes, with the operations and the lane-wise
// IEEE semantics of the four-lane one (Simd.h): a pass gives the same bits with either width, on
// any instruction set, so the width is a matter of speed alone.
//
// Two kinds, and wide() runs the one its Kernels value names (Kernels.h). F8Pair, a pair of
// four-lane vectors (SSE2 or NEON), everywhere. F8, a vector of the compilers' own extensions that
// fills one AVX2 register, for the AVX2 kernels of the builds that have them (Kernels.h). F8 is
// no use outside them: compiled for SSE2 or NEON, the compilers split its arithmetic well enough,
// but take its comparisons apart lane by lane through memory, which made the engine twice as slow
// as the pair.

#include "Kernels.h"
#include "Simd.h"

#if VELMAR_DSP_AVX2_DISPATCH
#define VELMAR_DSP_INLINE [[gnu::always_inline]] inline
#else
#define VELMAR_DSP_INLINE inline
#endif

namespace velmar::dsp::simd
{
#if VELMAR_DSP_AVX2_DISPATCH

typedef float FloatLanes8 __attribute__ ((vector_size (32)));
typedef std::int32_t IntLanes8 __attribute__ ((vector_size (32)));
typedef std::uint32_t UnsignedLanes8 __attribute__ ((vector_size (32)));

struct I8
{
    IntLanes8 v;
    VELMAR_DSP_INLINE static I8 broadcast (std::int32_t x) noexcept { return { IntLanes8 {} + x }; }
};
struct F8
{
    FloatLanes8 v;
    using Int = I8;
    VELMAR_DSP_INLINE static F8 load (const float* p) noexcept
    {
        F8 r;
        std::memcpy (&r.v, p, sizeof r.v);
        return r;
    }
    VELMAR_DSP_INLINE static F8 broadcast (float x) noexcept { return { FloatLanes8 {} + x }; }
};

VELMAR_DSP_INLINE void store (float* p, F8 a) noexcept { std::memcpy (p, &a.v, sizeof a.v); }

VELMAR_DSP_INLINE F8 operator+ (F8 a, F8 b) noexcept { return { a.v + b.v }; }
VELMAR_DSP_INLINE F8 operator- (F8 a, F8 b) noexcept { return { a.v - b.v }; }
VELMAR_DSP_INLINE F8 operator* (F8 a, F8 b) noexcept { return { a.v * b.v }; }
VELMAR_DSP_INLINE F8 operator- (F8 a) noexcept { return { -a.v }; }

VELMAR_DSP_INLINE F8 maxOf (F8 a, F8 b) noexcept { return { a.v > b.v ? a.v : b.v }; }
VELMAR_DSP_INLINE F8 absOf (F8 a) noexcept { return { (FloatLanes8) ((IntLanes8) a.v & (IntLanes8 {} + 0x7fffffff)) }; }

VELMAR_DSP_INLINE F8 maskOf (IntLanes8 m) noexcept { return { (FloatLanes8) m }; }
VELMAR_DSP_INLINE F8 greaterEqual (F8 a, F8 b) noexcept { return maskOf (a.v >= b.v); }
VELMAR_DSP_INLINE F8 lessEqual (F8 a, F8 b) noexcept { return maskOf (a.v <= b.v); }
VELMAR_DSP_INLINE F8 select (F8 mask, F8 ifTrue, F8 ifFalse) noexcept
{
    return { (IntLanes8) mask.v != 0 ? ifTrue.v : ifFalse.v }; // one blend instruction where there is one
}

VELMAR_DSP_INLINE I8 bitsOf (F8 a) noexcept { return { (IntLanes8) a.v }; }
VELMAR_DSP_INLINE F8 floatOf (I8 a) noexcept { return { (FloatLanes8) a.v }; }
VELMAR_DSP_INLINE I8 operator+ (I8 a, I8 b) noexcept
{
    return { (IntLanes8) ((UnsignedLanes8) a.v + (UnsignedLanes8) b.v) };
}
VELMAR_DSP_INLINE I8 operator- (I8 a, I8 b) noexcept
{
    return { (IntLanes8) ((UnsignedLanes8) a.v - (UnsignedLanes8) b.v) };
}
VELMAR_DSP_INLINE I8 shiftRightArithmetic23 (I8 a) noexcept { return { a.v >> 23 }; }
VELMAR_DSP_INLINE I8 shiftLeft23 (I8 a) noexcept { return { (IntLanes8) ((UnsignedLanes8) a.v << 23) }; }
VELMAR_DSP_INLINE F8 toFloat (I8 a) noexcept { return { __builtin_convertvector(a.v, FloatLanes8) }; }

VELMAR_DSP_INLINE float horizontalMax (F8 a) noexcept
{
    float m = a.v[0];
    for (int i = 1; i < 8; ++i)
        m = a.v[i] > m ? a.v[i] : m;
    return m;
}

#endif

// Eight lanes as a pair of four-lane vectors, on every build: the type of the default kernels
// (see wide()).
struct I8Pair
{
    I4 lo, hi;
    static I8Pair broadcast (std::int32_t x) noexcept { return { I4::broadcast (x), I4::broadcast (x) }; }
};
struct F8Pair
{
    F4 lo, hi;
    using Int = I8Pair;
    static F8Pair load (const float* p) noexcept { return { F4::load (p), F4::load (p + 4) }; }
    static F8Pair broadcast (float x) noexcept { return { F4::broadcast (x), F4::broadcast (x) }; }
};

inline void store (float* p, F8Pair a) noexcept
{
    store (p, a.lo);
    store (p + 4, a.hi);
}

inline F8Pair operator+ (F8Pair a, F8Pair b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
inline F8Pair operator- (F8Pair a, F8Pair b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
inline F8Pair operator* (F8Pair a, F8Pair b) noexcept { return { a.lo * b.lo, a.hi * b.hi }; }
inline F8Pair operator- (F8Pair a) noexcept { return { -a.lo, -a.hi }; }

inline F8Pair maxOf (F8Pair a, F8Pair b) noexcept { return { maxOf (a.lo, b.lo), maxOf (a.hi, b.hi) }; }
inline F8Pair absOf (F8Pair a) noexcept { return { absOf (a.lo), absOf (a.hi) }; }
inline F8Pair greaterEqual (F8Pair a, F8Pair b) noexcept
{
    return { greaterEqual (a.lo, b.lo), greaterEqual (a.hi, b.hi) };
}
inline F8Pair lessEqual (F8Pair a, F8Pair b) noexcept { return { lessEqual (a.lo, b.lo), lessEqual (a.hi, b.hi) }; }
inline F8Pair select (F8Pair m, F8Pair t, F8Pair f) noexcept
{
    return { select (m.lo, t.lo, f.lo), select (m.hi, t.hi, f.hi) };
}

inline I8Pair bitsOf (F8Pair a) noexcept { return { bitsOf (a.lo), bitsOf (a.hi) }; }
inline F8Pair floatOf (I8Pair a) noexcept { return { floatOf (a.lo), floatOf (a.hi) }; }
inline I8Pair operator+ (I8Pair a, I8Pair b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
inline I8Pair operator- (I8Pair a, I8Pair b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
inline I8Pair shiftRightArithmetic23 (I8Pair a) noexcept
{
    return { shiftRightArithmetic23 (a.lo), shiftRightArithmetic23 (a.hi) };
}
inline I8Pair shiftLeft23 (I8Pair a) noexcept { return { shiftLeft23 (a.lo), shiftLeft23 (a.hi) }; }
inline F8Pair toFloat (I8Pair a) noexcept { return { toFloat (a.lo), toFloat (a.hi) }; }

inline float horizontalMax (F8Pair a) noexcept { return horizontalMax (maxOf (a.lo, a.hi)); }

// What a kernel computes with, passed to it as an empty tag: Lanes<F8Pair>, or Lanes<F8> in the
// AVX2 kernels. The kernel makes its vectors as Vector::broadcast and Vector::load.
template <typename V>
struct Lanes
{
    using Vector = V;
};

// Runs body (lanes, args...), a function over the eight-lane vectors of `lanes`, compiled as
// `kernels` says: the compiler's own vectors in AVX2 registers, or pairs of four-lane vectors.
// Every call in it is inlined (flatten), so all of it is compiled for that unit. The arguments
// arrive as the body's own parameters: pointers in locals rather than behind a capture, which the
// vector stores would otherwise make the compiler reload after every group.
#if VELMAR_DSP_AVX2_DISPATCH
template <typename Body, typename... Args>
[[gnu::target ("avx2"), gnu::flatten]] auto inAvx2 (Body body, Args... args) noexcept
{
    return body (Lanes<F8> {}, args...);
}

template <typename Body, typename... Args>
[[gnu::flatten]] auto inDefault (Body body, Args... args) noexcept
{
    return body (Lanes<F8Pair> {}, args...);
}
#endif

template <typename Body, typename... Args>
inline auto wide (Kernels kernels, Body body, Args... args) noexcept
{
#if VELMAR_DSP_AVX2_DISPATCH
    if (kernels == Kernels::avx2)
        return inAvx2 (body, args...);
    return inDefault (body, args...);
#else
    (void) kernels;
    return body (Lanes<F8Pair> {}, args...);
#endif
}
} // namespace velmar::dsp::simd
