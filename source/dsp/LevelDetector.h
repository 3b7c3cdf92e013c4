#pragma once

// The level the compressor reacts to, read from its rectified key one sub-block at a time.

#include "SubBlock.h"

namespace velmar::dsp
{
class LevelDetector
{
public:
    enum class Mode
    {
        peak, // the key itself
        rms // a 15 ms mean square, read as the peak of the sine that has that power
    };

    LevelDetector() = default;
    LevelDetector (Mode m, float rmsCoefficient) noexcept : detectorMode (m), rmsCoeff (rmsCoefficient) {}

    Mode mode() const noexcept { return detectorMode; }

    // Writes the level of each sample of one sub-block into level[0 .. subBlockSize), offset by
    // levelOffset, and returns the loudest. key holds n rectified samples followed by zeros up to
    // a whole sub-block. meanSquare is the RMS mode's running state, carried across calls and left
    // alone in peak mode.
    float process (float* level, const float* key, int n, float& meanSquare) const noexcept;

private:
    Mode detectorMode = Mode::peak;
    float rmsCoeff = 0.0f;
};
} // namespace velmar::dsp
