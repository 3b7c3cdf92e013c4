#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>

namespace velmar::render
{
// How a file stores its samples: integers of 8 to 32 bits, or 32-bit floats.
struct SampleFormat
{
    int bits = 24;
    bool isFloat = false;

    bool operator== (const SampleFormat& other) const { return bits == other.bits && isFloat == other.isFloat; }

    // "16-bit integer", "32-bit float"
    juce::String describe() const { return juce::String (bits) + "-bit " + (isFloat ? "float" : "integer"); }
};

// Integer samples travel as the framework's readers deliver them: left-justified in 32 bits.
// Reading and writing scale by the same power of two, so every integer code maps to a float and
// back to itself. (The framework's own conversions read by 2^31 but write by 2^31 - 1, which
// moves about a third of the samples of a 16-bit file one code down on the way through.)
inline float floatFromInteger (int leftJustified) noexcept { return (float) leftJustified * (1.0f / 2147483648.0f); }

// The nearest code of a `bits`-wide integer, left-justified; full scale clips to the largest
// code, and a NaN (which no code stands for) becomes silence.
inline int integerFromFloat (float sample, int bits) noexcept
{
    if (std::isnan (sample))
        return 0;

    const auto fullScale = (double) (1LL << (bits - 1));
    const auto code = juce::jlimit (-fullScale, fullScale - 1.0, std::nearbyint ((double) sample * fullScale));
    return (int) ((juce::int64) code * (1LL << (32 - bits)));
}
// True when the plug-in handed back the float it was given, whose bits are `inputBits`. The
// plug-in computes with denormals flushed to zero, as audio threads do, so it cannot return a
// denormal or tell -0 from +0: a zero that came in as either counts as untouched, and so does a
// NaN. Decided on the bits alone, so that no floating-point mode of the calling thread matters.
inline bool isUntouchedFloat (float output, juce::uint32 inputBits) noexcept
{
    juce::uint32 outputBits;
    std::memcpy (&outputBits, &output, sizeof (outputBits));
    if (outputBits == inputBits)
        return true;

    constexpr juce::uint32 exponent = 0x7f800000, mantissa = 0x007fffff;
    const auto isZeroOrDenormal = [] (juce::uint32 bits) { return (bits & exponent) == 0; };
    const auto isNaN = [] (juce::uint32 bits) { return (bits & exponent) == exponent && (bits & mantissa) != 0; };
    return (isZeroOrDenormal (outputBits) && isZeroOrDenormal (inputBits)) || (isNaN (outputBits) && isNaN (inputBits));
}
} // namespace velmar::render
