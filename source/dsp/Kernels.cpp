#include "Kernels.h"

namespace velmar::dsp
{
namespace
{
Kernels detect() noexcept
{
#if VELMAR_DSP_AVX2_DISPATCH
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0 ? Kernels::avx2 : Kernels::baseline;
#else
    return Kernels::baseline;
#endif
}

// Found as the module loads, so the audio thread only reads it.
const Kernels detected = detect();
} // namespace

Kernels kernelsForThisProcessor() noexcept { return detected; }
} // namespace velmar::dsp
