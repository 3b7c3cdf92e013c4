#pragma once

// What the engine works with: the settings the processor hands it per block, the constants of the
// sample rate, the buffers and ramps of one call (BlockIO), and what it keeps per channel between
// calls (ChannelDspState). Plain C++17, free of the plug-in framework. Engine.h runs the path over
// them; reference/ReferenceEngine.h states the same path plainly, one sample at a time.

#include "KeptUntilChanged.h"

#include <cstdint>

namespace velmar::dsp
{
// exp(-1 / (max(seconds, 1e-6) * sampleRate)) computed in double, returned as float.
float coefficientFor (double seconds, double sampleRate);

struct ChannelSettings
{
    float thresholdDbfs = -28.0f; // threshold dBu - 18
    float slope = 0.75f; // 1 - 1/ratio
    float kneeDb = 6.0f; // 0 hard, 6 soft
    float attackCoeff = 0.0f, releaseCoeff = 0.0f;
    bool peakMode = true;
    float gateThresholdDbfs = -88.0f;
    float gateRateSeconds = 0.05f;
    bool gateEnabled = false;
    bool compIn = true;
};

// Fills attackCoeff / releaseCoeff for settings.peakMode (set peakMode first).
// Peak mode follows the knobs (attack in ms, release in s); RMS mode has fixed 2 ms / 120 ms
// timing and ignores both knobs.
void setDetectorCoefficients (ChannelSettings& settings, float attackMs, float releaseSeconds, double sampleRate);

struct BlockConstants
{
    float rmsCoeff = 0.0f; // 15 ms averaging of the RMS detector
    float gateFollowCoeff = 0.0f; // 10 ms fall of the gate's peak follower
    float gateOpenCoeff = 0.0f; // 0.5 ms opening of the gate
    double sampleRate = 48000.0;

    static BlockConstants forSampleRate (double sampleRate);
};

// What a gate keeps between samples (Gate.h runs it).
struct GateState
{
    float level = 0.0f; // the peak follower, linear
    float gain = 1.0f;
    bool open = true;
    // While a closing ramp runs, where it stands in dB: each step goes on from there rather than
    // from the logarithm of the gain. Double, so a ramp of 384000 steps (2 s at 192 kHz) still
    // falls in equal steps.
    double rampDb = 0.0;
    bool ramping = false;

    bool operator== (const GateState& o) const noexcept
    {
        return level == o.level && gain == o.gain && open == o.open && rampDb == o.rampDb && ramping == o.ramping;
    }
};

// What a channel keeps between calls. The engine works on it in place.
struct ChannelDspState
{
    float meanSquare = 0.0f; // the RMS detector's
    float grEnvelopeDb = 0.0f; // the gain reduction's envelope, after the ballistics
    GateState gate;

    // The gain computer's and the gate's linear-domain boundaries (GainComputer::quietBelowFor,
    // Gate::thresholdsFor). Finding them exactly takes a search over log10f, so they are kept for
    // as long as the settings they come from.
    struct BoundarySettings
    {
        float thresholdDbfs = 0.0f, kneeDb = 0.0f, gateThresholdDbfs = 0.0f;
        bool gateEnabled = false;

        bool operator== (const BoundarySettings& o) const noexcept
        {
            return thresholdDbfs == o.thresholdDbfs && kneeDb == o.kneeDb && gateThresholdDbfs == o.gateThresholdDbfs
                && gateEnabled == o.gateEnabled;
        }
    };
    struct Boundaries
    {
        float quietBelow = 0.0f, openFrom = 0.0f, holdFrom = 0.0f;
    };
    using BoundaryCache = KeptUntilChanged<BoundarySettings, Boundaries>;
    BoundaryCache boundaries;

    void reset() noexcept { *this = ChannelDspState {}; }
};

enum class KeySource
{
    own, // each detector listens to its own channel
    external, // detectors listen to the side-chain input
    silent // external keying asked for but no side-chain connected: the detectors hear silence
};

// A control that may move within a block: a value per sample, or, while it is not moving, one
// value for every sample (no buffer to fill, no load per sample). Either gives the same result.
struct Ramp
{
    const float* values = nullptr; // per sample; null when `steady` holds throughout
    float steady = 1.0f;

    static Ramp of (const float* perSample) noexcept { return { perSample, 0.0f }; }
    static Ramp constant (float value) noexcept { return { nullptr, value }; }
    float at (int i) const noexcept { return values != nullptr ? values[i] : steady; }
    Ramp from (int offset) const noexcept { return { values != nullptr ? values + offset : nullptr, steady }; }
    bool isSteadyAt (float value) const noexcept { return values == nullptr && steady == value; }
};

struct BlockIO
{
    float* main[2] {}; // processed in place; main[1] null when only one channel is processed
    int numChannels = 0; // 1 or 2
    int numSamples = 0;
    KeySource keys = KeySource::own;
    const float* keyFirst = nullptr; // first used side-chain channel
    const float* keyLast = nullptr; // last used side-chain channel (== keyFirst for a mono side-chain)
    bool linked = false; // only honoured with two channels
    Ramp power; // power ramp p
    Ramp compMix[2]; // compressor weight m per channel
    Ramp outputGain[2]; // linear make-up gain o per channel
};
} // namespace velmar::dsp
