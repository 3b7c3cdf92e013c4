#pragma once

// Which compiled form of the vector passes runs. The pipeline is given it when it is made and
// hands it to every pass; both forms give the same bits, so the choice is a matter of speed alone.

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
