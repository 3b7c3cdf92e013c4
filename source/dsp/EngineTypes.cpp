/*
 * Turns times into one-pole coefficients: the detector's attack and release for its mode, and the
 * fixed RMS and gate constants of a sample rate.
 */
#include "EngineTypes.h"

#include <algorithm>
#include <cmath>

namespace velmar::dsp
{
float coefficientFor (double seconds, double sampleRate)
{
    // Times below 1 µs count as 1 µs, so a zero time gives a coefficient near 0 instead of a
    // division by zero. For example, 10 ms at 48 kHz gives exp(-1/480) ≈ 0.99792.
    return static_cast<float> (std::exp (-1.0 / (std::max (seconds, 1e-6) * sampleRate)));
}

void setDetectorCoefficients (ChannelSettings& settings, float attackMs, float releaseSeconds, double sampleRate)
{
    if (settings.peakMode)
    {
        settings.attackCoeff = coefficientFor (static_cast<double> (attackMs) * 0.001, sampleRate);
        settings.releaseCoeff = coefficientFor (static_cast<double> (releaseSeconds), sampleRate);
    }
    else
    {
        settings.attackCoeff = coefficientFor (0.002, sampleRate);
        settings.releaseCoeff = coefficientFor (0.12, sampleRate);
    }
}

BlockConstants BlockConstants::forSampleRate (double sampleRate)
{
    BlockConstants constants;
    constants.rmsCoeff = coefficientFor (0.015, sampleRate);
    constants.gateFollowCoeff = coefficientFor (0.010, sampleRate);
    constants.gateOpenCoeff = coefficientFor (0.0005, sampleRate);
    constants.sampleRate = sampleRate;
    return constants;
}
} // namespace velmar::dsp
