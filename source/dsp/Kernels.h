#pragma once

// Which compiled form of the vector passes runs. The pipeline is given it when it is made and
// hands it to every pass; both forms give the same bits, so the choice is a matter of speed alone.
// Simd8.h holds the vectors of both forms and the dispatch between them.

// Whether this build has the AVX2 kernels: x86-64 Linux builds with GCC or Clang (GCC for Windows
// does not align the stack for spilled AVX registers).
#if defined(__GNUC__) && ! defined(VELMAR_DSP_PORTABLE_SIMD) && defined(__x86_64__) && defined(__linux__)
#define VELMAR_DSP_AVX2_DISPATCH 1
#else
#define VELMAR_DSP_AVX2_DISPATCH 0
#endif

namespace velmar::dsp
{
enum class Kernels
{
    baseline, // pairs of four-lane vectors (SSE2, NEON or the portable struct): any processor
    avx2 // the compilers' eight-lane vectors in AVX2 registers (x86-64 Linux builds)
};

// The fastest kernels this processor runs, found once as the module loads, before any audio runs.
// A build without the AVX2 kernels answers baseline.
Kernels kernelsForThisProcessor() noexcept;
} // namespace velmar::dsp
