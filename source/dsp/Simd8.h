#pragma once

// Eight-lane float vector for the engine's widest passes, with the operations and the lane-wise
// IEEE semantics of the four-lane one (Simd.h): a pass gives the same bits with either width, on
// any instruction set, so the width is a matter of speed alone.
//
// On x86-64 Linux with GCC or Clang it is a vector of the compilers' own extensions, which they
// map onto one AVX2 register inside wide() on processors that have it. Elsewhere (Windows, where
// GCC does not align the stack for spilled AVX registers, and ARM64) it is a pair of four-lane
// vectors: the compilers split an eight-lane extension vector into SSE2 or NEON registers well
// enough for arithmetic, but take its comparisons apart lane by lane through memory, which made
// the engine twice as slow as the pair.

#include "Simd.h"

#if defined(__GNUC__) && ! defined(VELMAR_DSP_PORTABLE_SIMD) && defined(__x86_64__) && defined(__linux__)
#define VELMAR_DSP_VECTOR_EXTENSIONS 1
#define VELMAR_DSP_AVX2_DISPATCH 1
#else
#define VELMAR_DSP_VECTOR_EXTENSIONS 0
#define VELMAR_DSP_AVX2_DISPATCH 0
#endif

#if VELMAR_DSP_VECTOR_EXTENSIONS
#define VELMAR_DSP_INLINE [[gnu::always_inline]] inline
#else
#define VELMAR_DSP_INLINE inline
#endif

namespace velmar::dsp::simd
{
#if VELMAR_DSP_VECTOR_EXTENSIONS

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

#else

struct F8
{
    F4 lo, hi;
};
struct I8
{
    I4 lo, hi;
};

inline F8 load8 (const float* p) noexcept { return { load (p), load (p + 4) }; }
inline void store (float* p, F8 a) noexcept
{
    store (p, a.lo);
    store (p + 4, a.hi);
}
inline F8 broadcast8 (float x) noexcept { return { broadcast (x), broadcast (x) }; }

inline F8 operator+ (F8 a, F8 b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
inline F8 operator- (F8 a, F8 b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
inline F8 operator* (F8 a, F8 b) noexcept { return { a.lo * b.lo, a.hi * b.hi }; }
inline F8 operator- (F8 a) noexcept { return { -a.lo, -a.hi }; }

inline F8 maxOf (F8 a, F8 b) noexcept { return { maxOf (a.lo, b.lo), maxOf (a.hi, b.hi) }; }
inline F8 absOf (F8 a) noexcept { return { absOf (a.lo), absOf (a.hi) }; }
inline F8 greaterEqual (F8 a, F8 b) noexcept { return { greaterEqual (a.lo, b.lo), greaterEqual (a.hi, b.hi) }; }
inline F8 lessEqual (F8 a, F8 b) noexcept { return { lessEqual (a.lo, b.lo), lessEqual (a.hi, b.hi) }; }
inline F8 select (F8 m, F8 t, F8 f) noexcept { return { select (m.lo, t.lo, f.lo), select (m.hi, t.hi, f.hi) }; }

inline I8 bitsOf (F8 a) noexcept { return { bitsOf (a.lo), bitsOf (a.hi) }; }
inline F8 floatOf (I8 a) noexcept { return { floatOf (a.lo), floatOf (a.hi) }; }
inline I8 broadcastInt8 (std::int32_t x) noexcept { return { broadcastInt (x), broadcastInt (x) }; }
inline I8 operator+ (I8 a, I8 b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
inline I8 operator- (I8 a, I8 b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
inline I8 shiftRightArithmetic23 (I8 a) noexcept
{
    return { shiftRightArithmetic23 (a.lo), shiftRightArithmetic23 (a.hi) };
}
inline I8 shiftLeft23 (I8 a) noexcept { return { shiftLeft23 (a.lo), shiftLeft23 (a.hi) }; }
inline F8 toFloat (I8 a) noexcept { return { toFloat (a.lo), toFloat (a.hi) }; }

inline float horizontalMax (F8 a) noexcept { return horizontalMax (maxOf (a.lo, a.hi)); }

#endif

// Runs kernel (args...), a function over F8 values, compiled for the widest unit this processor
// has. Every call in it is inlined (flatten), so all of it is compiled for that unit. The
// arguments arrive as the kernel's own parameters: pointers in locals rather than behind a
// capture, which the vector stores would otherwise make the compiler reload after every group.
#if VELMAR_DSP_VECTOR_EXTENSIONS
template <typename Kernel, typename... Args>
[[gnu::flatten]] auto inDefault (Kernel kernel, Args... args) noexcept
{
    return kernel (args...);
}
#endif

#if VELMAR_DSP_AVX2_DISPATCH
// Whether wide() runs its kernels compiled for AVX2: set as the module loads, from what the
// processor has. The tests turn it off to show that both give the same bits.
extern bool useAvx2;

template <typename Kernel, typename... Args>
[[gnu::target ("avx2"), gnu::flatten]] auto inAvx2 (Kernel kernel, Args... args) noexcept
{
    return kernel (args...);
}
#endif

template <typename Kernel, typename... Args>
inline auto wide (Kernel kernel, Args... args) noexcept
{
#if VELMAR_DSP_AVX2_DISPATCH
    if (useAvx2)
        return inAvx2 (kernel, args...);
#endif
#if VELMAR_DSP_VECTOR_EXTENSIONS
    return inDefault (kernel, args...);
#else
    return kernel (args...);
#endif
}
} // namespace velmar::dsp::simd
