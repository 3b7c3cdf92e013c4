// Throughput of the channel engine, in ns per sample and channel. Each iteration copies one
// second of stereo programme into the working buffers and processes it in place in 256-sample
// chunks, as the processor does; BM_CopyOnly measures that copy alone.

#include "dsp/Engine.h"
#include "dsp/reference/ReferenceEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using namespace velmar::dsp;

constexpr double fs = 48000.0;
constexpr int chunk = 256;
// One second at 48 kHz. It is not a multiple of the chunk: 48000 / 256 = 187.5, so the last chunk
// of each iteration holds 128 samples.
constexpr int length = 48000;
constexpr double twoPi = 6.283185307179586;

// Programme with tones, noise bursts, decaying hits, pauses and sweeps at varied levels.
std::vector<float> programme (std::uint32_t seed)
{
    // Every draw, the Gaussian noise included, comes from this one generator, so a seed fixes the
    // whole programme.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::normal_distribution<double> gauss (0.0, 1.0);
    std::vector<float> v;
    while (static_cast<int> (v.size()) < length)
    {
        // Segment length runs from 0.01 to 0.21 s, which is 480 to 10080 samples.
        const int n = static_cast<int> (fs * (0.01 + 0.2 * unit (rng)));
        // The level is spread evenly in dB from -70 to 0 dBFS.
        const double amplitude = std::pow (10.0, (-70.0 + 70.0 * unit (rng)) / 20.0);
        // unit() stays below 1, so kind is 0 to 4, and 4 falls to the default case, the sweep.
        const int kind = static_cast<int> (unit (rng) * 5.0);
        // Frequency is spread logarithmically from 40 Hz to 40 × 200 = 8000 Hz.
        const double hz = 40.0 * std::pow (200.0, unit (rng));
        // The length check here caps the vector at exactly `length`, even in the middle of a
        // segment.
        for (int i = 0; i < n && static_cast<int> (v.size()) < length; ++i)
        {
            const double t = i / fs;
            double s = 0.0;
            switch (kind)
            {
                case 0: s = amplitude * std::sin (twoPi * hz * t); break;
                case 1: s = amplitude * 0.3 * gauss (rng); break;
                case 2: s = amplitude * std::exp (-t / 0.05) * std::sin (twoPi * hz * t); break;
                case 3: s = 0.0; break;
                // The phase grows as t(1 + 10t), so the pitch rises over the segment.
                default: s = amplitude * std::sin (twoPi * hz * t * (1.0 + 10.0 * t)); break;
            }
            v.push_back (static_cast<float> (s));
        }
    }
    return v;
}

// Short bursts with long pauses: the gates spend most of the time on their closing ramps.
std::vector<float> burstsAndPauses()
{
    std::vector<float> v (length);
    // Period 9600 samples (0.2 s): a 440 Hz tone at 0.3 (about -10.5 dBFS) for the first 480
    // samples (10 ms), then silence.
    for (int i = 0; i < length; ++i)
        v[static_cast<size_t> (i)] =
            (i % 9600) < 480 ? static_cast<float> (0.3 * std::sin (twoPi * 440.0 * i / fs)) : 0.0f;
    return v;
}

// key is filled only when keys is external; work is sized inside measure().
struct Setup
{
    std::vector<float> source[2], work[2], key[2];
    ChannelSettings settings[2];
    bool linked = false;
    KeySource keys = KeySource::own;
};

// The gate threshold is fixed at -50 dBFS in every setup. The 0.3 bursts rise over it and the
// silence falls under it.
ChannelSettings channel (float thresholdDbfs, bool peak, bool gate, float gateRate = 0.05f)
{
    ChannelSettings s;
    s.thresholdDbfs = thresholdDbfs;
    s.slope = 0.75f;
    s.kneeDb = 6.0f;
    s.peakMode = peak;
    setDetectorCoefficients (s, 3.0f, 0.15f, fs);
    s.gateEnabled = gate;
    s.gateThresholdDbfs = -50.0f;
    s.gateRateSeconds = gateRate;
    return s;
}

// setup is taken by value, so each benchmark gets its own buffers. dsp is built once and is never
// reset, so detector and gate state carry from one iteration into the next.
template <typename Process>
void measure (benchmark::State& state, Setup setup, Process process)
{
    const auto constants = BlockConstants::forSampleRate (fs);
    ChannelDspState dsp[2];
    for (int c = 0; c < 2; ++c)
        setup.work[c].resize (length);

    for (auto _ : state)
    {
        // Processing is in place, so the input is restored every iteration. This copy is the whole
        // of what BM_CopyOnly times.
        for (int c = 0; c < 2; ++c)
            std::memcpy (setup.work[c].data(), setup.source[c].data(), sizeof (float) * length);

        float grMax[2] = { 0.0f, 0.0f };
        for (int start = 0; start < length; start += chunk)
        {
            BlockIO io;
            io.numChannels = 2;
            // This is 256, or 128 for the final chunk (47872 + 128 = 48000).
            io.numSamples = std::min (chunk, length - start);
            io.linked = setup.linked;
            io.keys = setup.keys;
            if (setup.keys == KeySource::external)
            {
                io.keyFirst = setup.key[0].data() + start;
                io.keyLast = setup.key[1].data() + start;
            }
            // Constant ramps keep power, mix and output gain out of the figures.
            io.power = Ramp::constant (1.0f);
            for (int c = 0; c < 2; ++c)
            {
                io.main[c] = setup.work[c].data() + start;
                io.compMix[c] = Ramp::constant (1.0f);
                io.outputGain[c] = Ramp::constant (1.0f);
            }
            process (dsp, setup.settings, constants, io, grMax);
        }
        benchmark::DoNotOptimize (grMax);
        benchmark::ClobberMemory();
    }
    // Each iteration covers 2 × 48000 sample-channels. The inverted rate prints seconds per
    // sample-channel with an SI prefix, for example 2.5n for 2.5 ns.
    state.counters["per_sample_channel"] =
        benchmark::Counter (2.0 * length, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

Setup unlinkedPeakWithGates()
{
    Setup s;
    s.source[0] = programme (1);
    s.source[1] = programme (2);
    // Different seeds and thresholds keep the two unlinked channels from doing the same work.
    s.settings[0] = channel (-30.0f, true, true);
    s.settings[1] = channel (-24.0f, true, true);
    return s;
}

Setup linkedRms()
{
    Setup s;
    s.source[0] = programme (3);
    s.source[1] = programme (4);
    s.settings[0] = s.settings[1] = channel (-30.0f, false, true);
    s.linked = true;
    return s;
}

Setup gateClosing()
{
    Setup s;
    // Both channels get the same bursts, with a 0.2 s gate rate, so each pause runs the closing
    // ramp.
    s.source[0] = s.source[1] = burstsAndPauses();
    s.settings[0] = s.settings[1] = channel (-30.0f, true, true, 0.2f);
    return s;
}

Setup externalStereoKey()
{
    Setup s;
    s.source[0] = programme (5);
    s.source[1] = programme (6);
    s.key[0] = programme (7);
    s.key[1] = programme (8);
    s.keys = KeySource::external;
    s.settings[0] = channel (-30.0f, true, true);
    s.settings[1] = channel (-30.0f, true, true);
    return s;
}

// fast and model share one signature, so measure() times the engine and the reference model on
// identical input.
void fast (ChannelDspState* d, const ChannelSettings* s, const BlockConstants& k, const BlockIO& io, float* g)
{
    runEngine (d, s, k, io, g);
}
void model (ChannelDspState* d, const ChannelSettings* s, const BlockConstants& k, const BlockIO& io, float* g)
{
    reference::runEngine (d, s, k, io, g);
}

void BM_CopyOnly (benchmark::State& state)
{
    // The generic empty lambda ignores its arguments, leaving the copy, the chunk loop and the
    // BlockIO set-up.
    measure (state, unlinkedPeakWithGates(), [] (auto...) {});
}

void BM_UnlinkedPeakGates (benchmark::State& state) { measure (state, unlinkedPeakWithGates(), fast); }
void BM_LinkedRms (benchmark::State& state) { measure (state, linkedRms(), fast); }
void BM_GateClosing (benchmark::State& state) { measure (state, gateClosing(), fast); }
void BM_ExternalStereoKey (benchmark::State& state) { measure (state, externalStereoKey(), fast); }
void BM_Model_UnlinkedPeakGates (benchmark::State& state) { measure (state, unlinkedPeakWithGates(), model); }
void BM_Model_LinkedRms (benchmark::State& state) { measure (state, linkedRms(), model); }

BENCHMARK (BM_CopyOnly);
BENCHMARK (BM_UnlinkedPeakGates);
BENCHMARK (BM_LinkedRms);
BENCHMARK (BM_GateClosing);
BENCHMARK (BM_ExternalStereoKey);
BENCHMARK (BM_Model_UnlinkedPeakGates);
BENCHMARK (BM_Model_LinkedRms);
} // namespace

BENCHMARK_MAIN();
