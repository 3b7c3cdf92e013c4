/*
 * Turns one sub-block of rectified key into per-sample levels: the key itself in peak mode, or in
 * RMS mode sqrt(2 × a running mean square), always plus levelOffset, and returns the largest.
 */
#include "LevelDetector.h"

#include "Levels.h"

namespace velmar::dsp
{
using namespace block;

float LevelDetector::process (float* level, const float* key, int n, float& meanSquare) const noexcept
{
    const F4 offset = F4::broadcast (levelOffset);

    if (detectorMode == Mode::peak)
    {
        for (int i = 0; i < subBlockSize; i += 4)
            simd::store (level + i, F4::load (key + i) + offset);
        return loudestOf (level);
    }

    // The mean-square recurrence is serial; the rest is vectorised.
    const float complement = 1.0f - rmsCoeff;
    float ms = meanSquare;
    for (int i = 0; i < n; ++i)
    {
        ms = rmsCoeff * ms + complement * (key[i] * key[i]);
        level[i] = ms;
    }
    // Zeroed padding lanes read as levelOffset after the sqrt pass, never above a real level.
    for (int i = n; i < subBlockSize; ++i)
        level[i] = 0.0f;
    meanSquare = ms;

    const F4 two = F4::broadcast (2.0f);
    // A sine of peak 1 has mean square 0.5, and sqrt(2 × 0.5) gives 1.
    for (int i = 0; i < subBlockSize; i += 4)
        simd::store (level + i, simd::sqrtOf (two * F4::load (level + i)) + offset);
    return loudestOf (level);
}
} // namespace velmar::dsp
