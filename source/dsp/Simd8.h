#pragma once

// Eight-lane float vectors for the engine's widest passes, with the operations and the lane-wise
// IEEE semantics of the four-lane one (Simd.h): a pass gives the same bits with either width, on
// any instruction set, so the width is a matter of speed alone.
//
// Two kinds, and wide() picks one per processor. F8Pair, a pair of four-lane vectors (SSE2 or
// NEON), everywhere. F8, a vector of the compilers' own extensions that fills one AVX2 register,
// for the AVX2 kernels of x86-64 Linux builds (GCC for Windows does not align the stack for
// spilled AVX registers). F8 is no use outside them: compiled for SSE2 or NEON, the compilers
// split its arithmetic well enough, but take its comparisons apart lane by lane through memory,
// which made the engine twice as slow as the pair.

#include "Simd.h"

#if defined(__GNUC__) && ! defined(VELMAR_DSP_PORTABLE_SIMD) && defined(__x86_64__) && defined(__linux__)
#define VELMAR_DSP_AVX2_DISPATCH 1
#else
#define VELMAR_DSP_AVX2_DISPATCH 0
#endif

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

struct F8
{
    FloatLanes8 v;
};
struct I8
{
    IntLanes8 v;
};

VELMAR_DSP_INLINE F8 load8 (const float* p) noexcept
{
    F8 r;
    std::memcpy (&r.v, p, sizeof r.v);
    return r;
}
VELMAR_DSP_INLINE void store (float* p, F8 a) noexcept { std::memcpy (p, &a.v, sizeof a.v); }
VELMAR_DSP_INLINE F8 broadcast8 (float x) noexcept { return { FloatLanes8 {} + x }; }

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
VELMAR_DSP_INLINE I8 broadcastInt8 (std::int32_t x) noexcept { return { IntLanes8 {} + x }; }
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
struct F8Pair
{
    F4 lo, hi;
};
struct I8Pair
{
    I4 lo, hi;
};

inline F8Pair loadPair (const float* p) noexcept { return { load (p), load (p + 4) }; }
inline void store (float* p, F8Pair a) noexcept
{
    store (p, a.lo);
    store (p + 4, a.hi);
}
inline F8Pair broadcastPair (float x) noexcept { return { broadcast (x), broadcast (x) }; }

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
inline I8Pair broadcastIntPair (std::int32_t x) noexcept { return { broadcastInt (x), broadcastInt (x) }; }
inline I8Pair operator+ (I8Pair a, I8Pair b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
inline I8Pair operator- (I8Pair a, I8Pair b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
inline I8Pair shiftRightArithmetic23 (I8Pair a) noexcept
{
    return { shiftRightArithmetic23 (a.lo), shiftRightArithmetic23 (a.hi) };
}
inline I8Pair shiftLeft23 (I8Pair a) noexcept { return { shiftLeft23 (a.lo), shiftLeft23 (a.hi) }; }
inline F8Pair toFloat (I8Pair a) noexcept { return { toFloat (a.lo), toFloat (a.hi) }; }

inline float horizontalMax (F8Pair a) noexcept { return horizontalMax (maxOf (a.lo, a.hi)); }

// What a kernel computes with: Lanes<F8Pair>, or Lanes<F8> in the AVX2 kernels. Each says how to
// make its vectors; every other operation is overloaded on the vector type.
template <typename V>
struct Lanes;

template <>
struct Lanes<F8Pair>
{
    using Vector = F8Pair;
    static F8Pair load (const float* p) noexcept { return loadPair (p); }
    static F8Pair broadcast (float x) noexcept { return broadcastPair (x); }
    static I8Pair broadcastInt (std::int32_t x) noexcept { return broadcastIntPair (x); }
};

#if VELMAR_DSP_AVX2_DISPATCH
template <>
struct Lanes<F8>
{
    using Vector = F8;
    VELMAR_DSP_INLINE static F8 load (const float* p) noexcept { return load8 (p); }
    VELMAR_DSP_INLINE static F8 broadcast (float x) noexcept { return broadcast8 (x); }
    VELMAR_DSP_INLINE static I8 broadcastInt (std::int32_t x) noexcept { return broadcastInt8 (x); }
};
#endif

template <typename V>
VELMAR_DSP_INLINE V loadLanes (const float* p) noexcept
{
    return Lanes<V>::load (p);
}
template <typename V>
VELMAR_DSP_INLINE V broadcastLanes (float x) noexcept
{
    return Lanes<V>::broadcast (x);
}
template <typename V>
VELMAR_DSP_INLINE auto broadcastIntLanes (std::int32_t x) noexcept
{
    return Lanes<V>::broadcastInt (x);
}

// Runs kernel (lanes, args...), a function over the eight-lane vectors of `lanes`, compiled for
// the widest unit this processor has: the compiler's own vectors in AVX2 registers where the
// processor has AVX2, pairs of four-lane vectors otherwise. Every call in it is inlined
// (flatten), so all of it is compiled for that unit. The arguments arrive as the kernel's own
// parameters: pointers in locals rather than behind a capture, which the vector stores would
// otherwise make the compiler reload after every group.
#if VELMAR_DSP_AVX2_DISPATCH
// Whether wide() runs its kernels compiled for AVX2: set as the module loads, from what the
// processor has. The tests turn it off to show that both give the same bits.
extern bool useAvx2;

template <typename Kernel, typename... Args>
[[gnu::target ("avx2"), gnu::flatten]] auto inAvx2 (Kernel kernel, Args... args) noexcept
{
    return kernel (Lanes<F8> {}, args...);
}

template <typename Kernel, typename... Args>
[[gnu::flatten]] auto inDefault (Kernel kernel, Args... args) noexcept
{
    return kernel (Lanes<F8Pair> {}, args...);
}
#endif

template <typename Kernel, typename... Args>
inline auto wide (Kernel kernel, Args... args) noexcept
{
#if VELMAR_DSP_AVX2_DISPATCH
    if (useAvx2)
        return inAvx2 (kernel, args...);
    return inDefault (kernel, args...);
#else
    return kernel (Lanes<F8Pair> {}, args...);
#endif
}
} // namespace velmar::dsp::simd
