#pragma once

// Four-lane float vector used by the block passes of the engine. SSE2 is part of every
// x86-64 target and NEON part of every AArch64 one, so neither needs special compiler flags;
// other targets get a portable four-float struct that the compiler is free to map onto its own
// vector unit. Every operation is lane-wise IEEE arithmetic, so a vector pass gives bit-for-bit
// the results of the same expression evaluated one sample at a time, on either instruction set
// (as long as the compiler fuses no multiply-add: the engine is compiled with contraction off).

#include <cmath>
#include <cstdint>
#include <cstring>

#if ! defined(VELMAR_DSP_PORTABLE_SIMD)                                                                                \
    && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define VELMAR_DSP_SSE2 1
#include <emmintrin.h>
#else
#define VELMAR_DSP_SSE2 0
#endif

#if ! defined(VELMAR_DSP_PORTABLE_SIMD) && ! VELMAR_DSP_SSE2 && (defined(__aarch64__) || defined(_M_ARM64))
#define VELMAR_DSP_NEON 1
#include <arm_neon.h>
#else
#define VELMAR_DSP_NEON 0
#endif

namespace velmar::dsp::simd
{
// Every vector type is made the same way: V::broadcast (x) for x in every lane, V::load (p) for
// the lanes from p (float vectors; unaligned), and V::Int for the integer vector of the same
// lanes. store (p, v) and every operation below are overloaded on the vector type.

#if VELMAR_DSP_SSE2

struct I4
{
    __m128i v;
    static I4 broadcast (std::int32_t x) noexcept { return { _mm_set1_epi32 (x) }; }
};
struct F4
{
    __m128 v;
    using Int = I4;
    static F4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    static F4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
};

inline void store (float* p, F4 a) noexcept { _mm_storeu_ps (p, a.v); }

inline F4 operator+ (F4 a, F4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline F4 operator- (F4 a, F4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
inline F4 operator* (F4 a, F4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
inline F4 operator- (F4 a) noexcept { return { _mm_xor_ps (a.v, _mm_set1_ps (-0.0f)) }; }

// Lane-wise a > b ? a : b (and a < b ? a : b), the operand order of the x86 instructions.
inline F4 maxOf (F4 a, F4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }
inline F4 minOf (F4 a, F4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
inline F4 sqrtOf (F4 a) noexcept { return { _mm_sqrt_ps (a.v) }; }
inline F4 absOf (F4 a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }

// Masks are all-ones / all-zeros lanes.
inline F4 greaterEqual (F4 a, F4 b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }
inline F4 lessEqual (F4 a, F4 b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
inline F4 select (F4 mask, F4 ifTrue, F4 ifFalse) noexcept
{
    return { _mm_or_ps (_mm_and_ps (mask.v, ifTrue.v), _mm_andnot_ps (mask.v, ifFalse.v)) };
}

inline I4 bitsOf (F4 a) noexcept { return { _mm_castps_si128 (a.v) }; }
inline F4 floatOf (I4 a) noexcept { return { _mm_castsi128_ps (a.v) }; }
inline I4 operator+ (I4 a, I4 b) noexcept { return { _mm_add_epi32 (a.v, b.v) }; }
inline I4 operator- (I4 a, I4 b) noexcept { return { _mm_sub_epi32 (a.v, b.v) }; }
inline I4 shiftRightArithmetic23 (I4 a) noexcept { return { _mm_srai_epi32 (a.v, 23) }; }
inline I4 shiftLeft23 (I4 a) noexcept { return { _mm_slli_epi32 (a.v, 23) }; }
inline F4 toFloat (I4 a) noexcept { return { _mm_cvtepi32_ps (a.v) }; }

inline float firstLane (F4 a) noexcept { return _mm_cvtss_f32 (a.v); }

// Four vectors as the rows of a 4 x 4 matrix, turned into its columns.
inline void transpose (F4& a, F4& b, F4& c, F4& d) noexcept { _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v); }

inline float horizontalMax (F4 a) noexcept
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, a.v);
    float m = lanes[0];
    for (int i = 1; i < 4; ++i)
        m = lanes[i] > m ? lanes[i] : m;
    return m;
}

#elif VELMAR_DSP_NEON

struct I4
{
    int32x4_t v;
    static I4 broadcast (std::int32_t x) noexcept { return { vdupq_n_s32 (x) }; }
};
struct F4
{
    float32x4_t v;
    using Int = I4;
    static F4 load (const float* p) noexcept { return { vld1q_f32 (p) }; }
    static F4 broadcast (float x) noexcept { return { vdupq_n_f32 (x) }; }
};

inline void store (float* p, F4 a) noexcept { vst1q_f32 (p, a.v); }

inline F4 operator+ (F4 a, F4 b) noexcept { return { vaddq_f32 (a.v, b.v) }; }
inline F4 operator- (F4 a, F4 b) noexcept { return { vsubq_f32 (a.v, b.v) }; }
inline F4 operator* (F4 a, F4 b) noexcept { return { vmulq_f32 (a.v, b.v) }; }
inline F4 operator- (F4 a) noexcept { return { vnegq_f32 (a.v) }; }

// Spelled as compare-and-select rather than vmaxq/vminq, which differ from the x86 instructions
// for NaNs and signed zeros: a > b ? a : b picks b in both cases, as SSE2 does.
inline F4 maxOf (F4 a, F4 b) noexcept { return { vbslq_f32 (vcgtq_f32 (a.v, b.v), a.v, b.v) }; }
inline F4 minOf (F4 a, F4 b) noexcept { return { vbslq_f32 (vcltq_f32 (a.v, b.v), a.v, b.v) }; }
inline F4 sqrtOf (F4 a) noexcept { return { vsqrtq_f32 (a.v) }; }
inline F4 absOf (F4 a) noexcept { return { vabsq_f32 (a.v) }; }

// Masks are all-ones / all-zeros lanes, kept in a float vector as on SSE2.
inline F4 greaterEqual (F4 a, F4 b) noexcept { return { vreinterpretq_f32_u32 (vcgeq_f32 (a.v, b.v)) }; }
inline F4 lessEqual (F4 a, F4 b) noexcept { return { vreinterpretq_f32_u32 (vcleq_f32 (a.v, b.v)) }; }
inline F4 select (F4 mask, F4 ifTrue, F4 ifFalse) noexcept
{
    return { vbslq_f32 (vreinterpretq_u32_f32 (mask.v), ifTrue.v, ifFalse.v) };
}

inline I4 bitsOf (F4 a) noexcept { return { vreinterpretq_s32_f32 (a.v) }; }
inline F4 floatOf (I4 a) noexcept { return { vreinterpretq_f32_s32 (a.v) }; }
inline I4 operator+ (I4 a, I4 b) noexcept { return { vaddq_s32 (a.v, b.v) }; }
inline I4 operator- (I4 a, I4 b) noexcept { return { vsubq_s32 (a.v, b.v) }; }
inline I4 shiftRightArithmetic23 (I4 a) noexcept { return { vshrq_n_s32 (a.v, 23) }; }
inline I4 shiftLeft23 (I4 a) noexcept { return { vshlq_n_s32 (a.v, 23) }; }
inline F4 toFloat (I4 a) noexcept { return { vcvtq_f32_s32 (a.v) }; }

inline float firstLane (F4 a) noexcept { return vgetq_lane_f32 (a.v, 0); }

// Four vectors as the rows of a 4 x 4 matrix, turned into its columns.
inline void transpose (F4& a, F4& b, F4& c, F4& d) noexcept
{
    const float32x4x2_t ab = vtrnq_f32 (a.v, b.v), cd = vtrnq_f32 (c.v, d.v);
    a.v = vcombine_f32 (vget_low_f32 (ab.val[0]), vget_low_f32 (cd.val[0]));
    b.v = vcombine_f32 (vget_low_f32 (ab.val[1]), vget_low_f32 (cd.val[1]));
    c.v = vcombine_f32 (vget_high_f32 (ab.val[0]), vget_high_f32 (cd.val[0]));
    d.v = vcombine_f32 (vget_high_f32 (ab.val[1]), vget_high_f32 (cd.val[1]));
}

// Lane by lane rather than vmaxvq_f32, for the same NaN and signed-zero order as the other paths.
inline float horizontalMax (F4 a) noexcept
{
    float lanes[4];
    vst1q_f32 (lanes, a.v);
    float m = lanes[0];
    for (int i = 1; i < 4; ++i)
        m = lanes[i] > m ? lanes[i] : m;
    return m;
}

#else

struct I4
{
    std::int32_t v[4];
    static I4 broadcast (std::int32_t x) noexcept { return { { x, x, x, x } }; }
};
struct F4
{
    float v[4];
    using Int = I4;
    static F4 load (const float* p) noexcept
    {
        F4 r;
        std::memcpy (r.v, p, sizeof r.v);
        return r;
    }
    static F4 broadcast (float x) noexcept { return { { x, x, x, x } }; }
};

template <typename T, typename Op>
inline T lanewise (T a, T b, Op op) noexcept
{
    T r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = op (a.v[i], b.v[i]);
    return r;
}

inline void store (float* p, F4 a) noexcept { std::memcpy (p, a.v, sizeof a.v); }

inline F4 operator+ (F4 a, F4 b) noexcept
{
    return lanewise (a, b, [] (float x, float y) { return x + y; });
}
inline F4 operator- (F4 a, F4 b) noexcept
{
    return lanewise (a, b, [] (float x, float y) { return x - y; });
}
inline F4 operator* (F4 a, F4 b) noexcept
{
    return lanewise (a, b, [] (float x, float y) { return x * y; });
}
inline F4 operator- (F4 a) noexcept
{
    return lanewise (a, a, [] (float x, float) { return -x; });
}

inline F4 maxOf (F4 a, F4 b) noexcept
{
    return lanewise (a, b, [] (float x, float y) { return x > y ? x : y; });
}
inline F4 minOf (F4 a, F4 b) noexcept
{
    return lanewise (a, b, [] (float x, float y) { return x < y ? x : y; });
}
inline F4 sqrtOf (F4 a) noexcept
{
    return lanewise (a, a, [] (float x, float) { return std::sqrt (x); });
}
inline F4 absOf (F4 a) noexcept
{
    return lanewise (a, a, [] (float x, float) { return std::fabs (x); });
}

inline F4 maskOf (bool b0, bool b1, bool b2, bool b3) noexcept
{
    F4 r;
    const bool b[4] = { b0, b1, b2, b3 };
    for (int i = 0; i < 4; ++i)
    {
        const std::int32_t bits = b[i] ? -1 : 0;
        std::memcpy (&r.v[i], &bits, sizeof bits);
    }
    return r;
}
inline F4 greaterEqual (F4 a, F4 b) noexcept
{
    return maskOf (a.v[0] >= b.v[0], a.v[1] >= b.v[1], a.v[2] >= b.v[2], a.v[3] >= b.v[3]);
}
inline F4 lessEqual (F4 a, F4 b) noexcept
{
    return maskOf (a.v[0] <= b.v[0], a.v[1] <= b.v[1], a.v[2] <= b.v[2], a.v[3] <= b.v[3]);
}
inline F4 select (F4 mask, F4 ifTrue, F4 ifFalse) noexcept
{
    F4 r;
    for (int i = 0; i < 4; ++i)
    {
        std::int32_t m;
        std::memcpy (&m, &mask.v[i], sizeof m);
        r.v[i] = m != 0 ? ifTrue.v[i] : ifFalse.v[i];
    }
    return r;
}

inline I4 bitsOf (F4 a) noexcept
{
    I4 r;
    std::memcpy (r.v, a.v, sizeof r.v);
    return r;
}
inline F4 floatOf (I4 a) noexcept
{
    F4 r;
    std::memcpy (r.v, a.v, sizeof r.v);
    return r;
}
inline I4 operator+ (I4 a, I4 b) noexcept
{
    return lanewise (a, b, [] (std::int32_t x, std::int32_t y) {
        return static_cast<std::int32_t> (static_cast<std::uint32_t> (x) + static_cast<std::uint32_t> (y));
    });
}
inline I4 operator- (I4 a, I4 b) noexcept
{
    return lanewise (a, b, [] (std::int32_t x, std::int32_t y) {
        return static_cast<std::int32_t> (static_cast<std::uint32_t> (x) - static_cast<std::uint32_t> (y));
    });
}
inline I4 shiftRightArithmetic23 (I4 a) noexcept
{
    // floor division by 2^23, which is what an arithmetic shift does
    return lanewise (
        a, a, [] (std::int32_t x, std::int32_t) { return x >= 0 ? x / (1 << 23) : -((-(x + 1)) / (1 << 23)) - 1; });
}
inline I4 shiftLeft23 (I4 a) noexcept
{
    return lanewise (a, a, [] (std::int32_t x, std::int32_t) {
        return static_cast<std::int32_t> (static_cast<std::uint32_t> (x) << 23);
    });
}
inline F4 toFloat (I4 a) noexcept
{
    F4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = static_cast<float> (a.v[i]);
    return r;
}

inline float firstLane (F4 a) noexcept { return a.v[0]; }

// Four vectors as the rows of a 4 x 4 matrix, turned into its columns.
inline void transpose (F4& a, F4& b, F4& c, F4& d) noexcept
{
    F4* rows[4] = { &a, &b, &c, &d };
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
        {
            const float t = rows[i]->v[j];
            rows[i]->v[j] = rows[j]->v[i];
            rows[j]->v[i] = t;
        }
}

inline float horizontalMax (F4 a) noexcept
{
    float m = a.v[0];
    for (int i = 1; i < 4; ++i)
        m = a.v[i] > m ? a.v[i] : m;
    return m;
}

#endif
} // namespace velmar::dsp::simd
