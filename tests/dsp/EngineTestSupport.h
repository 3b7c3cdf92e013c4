#pragma once

// Shared fixtures for the engine tests: signal generators, settings helpers and a driver that
// runs either engine over whole signals in chunks, the way the plug-in's processor does.

#include "dsp/Engine.h"
#include "dsp/reference/ReferenceEngine.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace velmar::dsp::test
{
using ProcessFn =
    std::function<void (ChannelDspState*, const ChannelSettings*, const BlockConstants&, const BlockIO&, float*)>;

struct Engine
{
    std::string name;
    ProcessFn process;
};

inline Engine fastEngine (Kernels kernels = kernelsForThisProcessor())
{
    return { "fast", [kernels] (auto... args) { runEngine (kernels, args...); } };
}
inline Engine referenceEngine() { return { "reference", &velmar::dsp::reference::runEngine }; }
inline std::vector<Engine> bothEngines() { return { fastEngine(), referenceEngine() }; }

constexpr double pi = 3.14159265358979323846;

inline float dbToLinear (double db) { return static_cast<float> (std::pow (10.0, db / 20.0)); }
inline double linearToDb (double v) { return 20.0 * std::log10 (v); }
inline int samplesFor (double seconds, double sampleRate)
{
    return static_cast<int> (std::lround (seconds * sampleRate));
}

// ---- signals -------------------------------------------------------------------------------

inline std::vector<float> silence (int n) { return std::vector<float> (static_cast<size_t> (n), 0.0f); }

inline std::vector<float> constant (int n, float value) { return std::vector<float> (static_cast<size_t> (n), value); }

inline std::vector<float> sine (int n, double sampleRate, double hz, double peakDbfs, double phase = 0.0)
{
    std::vector<float> v (static_cast<size_t> (n));
    const float amplitude = dbToLinear (peakDbfs);
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t> (i)] = amplitude * static_cast<float> (std::sin (2.0 * pi * hz * i / sampleRate + phase));
    return v;
}

inline std::vector<float> concat (std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> v;
    for (const auto& p : parts)
        v.insert (v.end(), p.begin(), p.end());
    return v;
}

// A few seconds of programme-like material: tones, noise bursts, decaying hits, silence and
// sweeps at random levels and lengths. Deterministic for a given seed.
std::vector<float> variedSignal (int n, double sampleRate, std::uint32_t seed);

// count samples of a control from start, as the processor hands them over: one steady value
// where the chunk holds only one, the values themselves otherwise.
Ramp rampOver (const std::vector<float>& values, int start, int count);

// ---- settings ------------------------------------------------------------------------------

inline ChannelSettings compressor (double sampleRate, float thresholdDbfs, float slope, float kneeDb, bool peakMode,
                                   float attackMs = 3.0f, float releaseSeconds = 0.15f)
{
    ChannelSettings s;
    s.thresholdDbfs = thresholdDbfs;
    s.slope = slope;
    s.kneeDb = kneeDb;
    s.peakMode = peakMode;
    setDetectorCoefficients (s, attackMs, releaseSeconds, sampleRate);
    s.gateEnabled = false;
    return s;
}

inline ChannelSettings withGate (ChannelSettings s, float gateThresholdDbfs, float gateRateSeconds)
{
    s.gateEnabled = true;
    s.gateThresholdDbfs = gateThresholdDbfs;
    s.gateRateSeconds = gateRateSeconds;
    return s;
}

// ---- driver --------------------------------------------------------------------------------

struct Session
{
    double sampleRate = 48000.0;
    int numChannels = 2;
    bool linked = false;
    KeySource keys = KeySource::own;
    std::vector<float> main[2];
    std::vector<float> keyFirst, keyLast; // keyLast empty: mono side-chain
    std::vector<float> power, mix[2], makeUp[2]; // empty: constant 1
    ChannelSettings settings[2];
    ChannelDspState initial[2];
};

struct Trace
{
    // state after every sample (only filled when asked for)
    std::vector<float> envelope[2], gateGain[2];
    std::vector<char> gateOpen[2];
};

struct Outcome
{
    std::vector<float> main[2];
    ChannelDspState state[2];
    float grMax[2] = { 0.0f, 0.0f };
    Trace trace;
};

// Processes the whole session in chunks of chunkSize samples (a trace forces single samples).
Outcome run (const Engine& engine, const Session& session, int chunkSize = 256, bool withTrace = false);

// Reads one channel's gain of the compressor path back from an outcome produced with a
// known input: the gain reduction in dB at sample i.
inline double reductionDbAt (const Outcome& out, const std::vector<float>& in, int channel, size_t i)
{
    return -linearToDb (std::fabs (out.main[channel][i] / in[i]));
}
} // namespace velmar::dsp::test
