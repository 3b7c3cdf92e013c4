// What the arm64 probes feed the plug-in and what they ask of its output, in one place: the VST3
// and the LV2 module wrap the same processor, so the same tone must come out of both at the same
// level, which the ARM64 build script compares from the lines printed here.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "support/ProbeReport.h"

namespace velmar::probe
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512, blocks = 40;

inline std::string decibels (float peak)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.2f dBFS", peak > 0.0f ? 20.0 * std::log10 (peak) : -999.0);
    return text;
}

// A loud 1 kHz tone, far above the compressor's default threshold; the right channel carries it
// 6 dB lower, so a swapped or dropped channel changes the output level.
inline float leftSample (long long n)
{
    return static_cast<float> (0.9 * std::sin (2.0 * M_PI * 1000.0 * static_cast<double> (n) / sampleRate));
}

inline float rightSample (long long n) { return 0.5f * leftSample (n); }

// Peaks over the whole input and over the last block of output, once the compressor has settled.
struct Levels
{
    float peakIn = 0.0f, peakOutLastBlock = 0.0f;
    bool finite = true;

    void input (float x) { peakIn = std::fmax (peakIn, std::fabs (x)); }
    void startOutputBlock() { peakOutLastBlock = 0.0f; }
    void output (float y)
    {
        finite = finite && std::isfinite (y);
        peakOutLastBlock = std::fmax (peakOutLastBlock, std::fabs (y));
    }

    // Processed, not passed through or muted: finite, audible, and brought well below the input.
    void checkOutput() const
    {
        check (finite, "output", finite ? "finite" : "holds NaN or infinity");
        check (peakOutLastBlock > 1.0e-4f, "output level", decibels (peakOutLastBlock) + " (not silent)");
        check (peakOutLastBlock < peakIn * 0.9f, "gain reduction",
               "in " + decibels (peakIn) + ", out " + decibels (peakOutLastBlock));
    }
};
} // namespace velmar::probe
