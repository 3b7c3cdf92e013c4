#include "Simd8.h"

namespace velmar::dsp::simd
{
#if VELMAR_DSP_AVX2_DISPATCH
// Read once as the module loads, before any audio runs.
static bool processorHasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}

bool useAvx2 = processorHasAvx2();
#endif
} // namespace velmar::dsp::simd
