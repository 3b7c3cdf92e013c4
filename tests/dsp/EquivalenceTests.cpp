// The fast engine against the sample-by-sample model: every switch combination, long varied
// programme, settings that change between blocks, ramps, and arbitrary chunking.

#include "EngineTestSupport.h"
#include "dsp/Kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace velmar::dsp::test
{
namespace
{
// Largest absolute difference allowed between any output sample of the two engines, checked
// against the worst value collected over a whole scenario.
constexpr double outputTolerance = 1e-5; // full scale 1.0
// Gain-reduction tolerances are in dB; the gate gain below is a linear factor, so its bound is
// much tighter.
constexpr double grMaxToleranceDb = 1e-4;
constexpr double envelopeToleranceDb = 1e-4;
constexpr double gateGainTolerance = 1e-6;

// Mono runs one channel; stereo and linked both run two, and linked also sets io.linked and gives
// the second channel the first one's settings at every 100 ms change.
enum class Layout
{
    mono,
    stereo,
    linked
};
// externalMono and externalStereo both become KeySource::external; they differ only in whether
// keyLast points at the first key signal or at a second one.
enum class Keys
{
    own,
    externalMono,
    externalStereo,
    silent
};

// One comparison run: the fixed switches of the engine plus a seed that decides every signal,
// control ramp, settings draw and chunk length.
struct Scenario
{
    double sampleRate;
    Layout layout;
    Keys keys;
    bool peakMode;
    float kneeDb;
    float slope;
    double seconds;
    std::uint32_t seed;
};

std::string describe (const Scenario& s)
{
    // Indexed by the enums' underlying values, so these names must stay in the order the
    // enumerators are declared.
    static const char* layouts[] = { "mono", "stereo", "linked" };
    static const char* keys[] = { "own", "ext-mono", "ext-stereo", "silent" };
    char text[200];
    std::snprintf (text, sizeof text, "%.0f Hz %s keys=%s %s knee=%.0f slope=%.2f seed=%u", s.sampleRate,
                   layouts[static_cast<int> (s.layout)], keys[static_cast<int> (s.keys)], s.peakMode ? "peak" : "rms",
                   static_cast<double> (s.kneeDb), static_cast<double> (s.slope), s.seed);
    return text;
}

// Per-sample ramps as the processor's 20 ms smoothers would produce them: piecewise constant
// with linear 20 ms transitions between random targets.
std::vector<float> rampedControl (int n, double sampleRate, std::mt19937& rng, std::vector<float> targets,
                                  double switchesPerSecond)
{
    // Each sample starts a new ramp with probability switchesPerSecond / sampleRate, so about two
    // switches a second at any rate for 2.0.
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::vector<float> v (static_cast<size_t> (n));
    // 960 samples at 48 kHz, 882 at 44.1 kHz.
    const int rampLength = static_cast<int> (std::floor (sampleRate * 0.02));
    float current = targets[0], target = current;
    int left = 0;
    for (int i = 0; i < n; ++i)
    {
        if (unit (rng) < switchesPerSecond / sampleRate)
        {
            // A repeated entry in targets is drawn more often: { 1, 1, 0, 0.5 } gives 1 half the
            // time. The modulo keeps the index below targets.size().
            target = targets[static_cast<size_t> (unit (rng) * static_cast<double> (targets.size())) % targets.size()];
            left = rampLength;
        }
        if (left > 0)
        {
            // Moving 1/left of the remaining gap gives equal steps. With 960 samples, the first
            // step covers 1/960 of the gap, and the next covers 1/959 of what is left, which is
            // the same amount. A switch during a ramp restarts from the current value.
            current += (target - current) / static_cast<float> (left);
            // Lands exactly on the target so that rounding in the steps leaves no residue.
            if (--left == 0)
                current = target;
        }
        v[static_cast<size_t> (i)] = current;
    }
    return v;
}

// Running maxima of absolute differences, each starting at zero; raise only ever increases a slot.
struct Deviation
{
    double output = 0, grMax = 0, envelope = 0, gateGain = 0;
    void raise (double& slot, double value) { slot = std::max (slot, value); }
};

// Runs both engines over one scenario in lock-step, with the block settings re-chosen every
// 100 ms (thresholds, timings, gate) and random chunk lengths; checks every chunk.
Deviation compareEngines (const Scenario& sc)
{
    // One generator feeds the controls, the settings and the chunk lengths in a fixed order, so
    // changing the order of draws changes every scenario's content.
    std::mt19937 rng (sc.seed);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const double fs = sc.sampleRate;
    const int n = samplesFor (sc.seconds, fs);
    const int numChannels = sc.layout == Layout::mono ? 1 : 2;
    const bool linked = sc.layout == Layout::linked;

    // Each signal gets its own seed derived from the scenario's seed, so the channels and keys are
    // unrelated material.
    std::vector<float> main[2] = { variedSignal (n, fs, sc.seed * 3 + 1), variedSignal (n, fs, sc.seed * 3 + 2) };
    const std::vector<float> key[2] = { variedSignal (n, fs, sc.seed * 3 + 3), variedSignal (n, fs, sc.seed * 5 + 4) };
    // Without a stereo key, both key pointers see the same signal, as a mono side-chain would.
    const std::vector<float>& keyLast = sc.keys == Keys::externalStereo ? key[1] : key[0];

    // Power is on most of the time, with occasional off and half-way stretches.
    const auto power = rampedControl (n, fs, rng, { 1.0f, 1.0f, 0.0f, 0.5f }, 2.0);
    std::vector<float> mix[2], makeUp[2];
    // Ramps are drawn for both channels even in mono, so the random sequence here does not depend
    // on the layout.
    for (int c = 0; c < 2; ++c)
    {
        mix[c] = rampedControl (n, fs, rng, { 1.0f, 1.0f, 0.0f }, 2.0);
        // Make-up switches among 0, +20, -20 and +6 dB.
        makeUp[c] = rampedControl (n, fs, rng, { 1.0f, dbToLinear (20.0), dbToLinear (-20.0), dbToLinear (6.0) }, 3.0);
    }

    // The engines write into their main buffers in place, so each engine starts from its own copy
    // of the input, and the copy is then read back as that engine's output.
    std::vector<float> fastOut[2] = { main[0], main[1] };
    std::vector<float> refOut[2] = { main[0], main[1] };
    // Default-constructed states, as for fresh channels.
    ChannelDspState fastState[2], refState[2];
    const auto constants = BlockConstants::forSampleRate (fs);

    struct GateChoice
    {
        bool on;
        float thresholdDbfs, rateSeconds;
    };
    // One of the six choices is off; the rest vary threshold and rate.
    const GateChoice gates[] = { { false, -88.0f, 0.05f }, { true, -58.0f, 0.05f }, { true, -28.0f, 2.0f },
                                 { true, -88.0f, 0.02f },  { true, -45.0f, 0.2f },  { true, -70.0f, 0.5f } };
    const auto randomSettings = [&] {
        // Uniform in [-58, 2) dBFS, rounded to 0.1 dB: a draw of 0.5 gives -28.0.
        const float thresholdDbfs = static_cast<float> (std::round ((-58.0 + 60.0 * unit (rng)) * 10.0) / 10.0);
        // Log-uniform from 0.1 ms to 200 ms: a draw of 0.5 gives about 4.47 ms.
        const float attackMs = static_cast<float> (0.1 * std::pow (2000.0, unit (rng)));
        // Log-uniform from 50 ms to 3 s.
        const float releaseS = static_cast<float> (0.05 * std::pow (60.0, unit (rng)));
        // Slope, knee and detector mode stay fixed by the scenario; only threshold, timings and
        // gate move.
        auto s = compressor (fs, thresholdDbfs, sc.slope, sc.kneeDb, sc.peakMode, attackMs, releaseS);
        const auto& g = gates[static_cast<size_t> (unit (rng) * 6.0) % 6];
        s.gateEnabled = g.on;
        s.gateThresholdDbfs = g.thresholdDbfs;
        s.gateRateSeconds = g.rateSeconds;
        s.compIn = true;
        return s;
    };

    Deviation dev;
    // The first pair is drawn for each channel before the loop; the changes inside it handle
    // linking.
    ChannelSettings settings[2] = { randomSettings(), randomSettings() };
    // 4800 samples at 48 kHz. A change takes effect at the first chunk that starts on or past the
    // boundary, so up to 299 samples late. The boundaries themselves stay on the 100 ms grid, and
    // a chunk of at most 300 samples can never pass two of them.
    int nextSettingsChange = samplesFor (0.1, fs);
    for (int start = 0; start < n;)
    {
        if (start >= nextSettingsChange)
        {
            settings[0] = randomSettings();
            settings[1] = linked ? settings[0] : randomSettings();
            nextSettingsChange += samplesFor (0.1, fs);
        }
        // 1 to 300 samples, cut to what remains.
        const int chunk = std::min (n - start, 1 + static_cast<int> (unit (rng) * 300.0));

        // Built once for each engine because io.main must point into that engine's own buffer;
        // every other field is the same for both.
        const auto makeIO = [&] (std::vector<float>* buffers) {
            BlockIO io;
            io.numChannels = numChannels;
            io.numSamples = chunk;
            io.linked = linked;
            io.keys = sc.keys == Keys::own ? KeySource::own
                : sc.keys == Keys::silent  ? KeySource::silent
                                           : KeySource::external;
            // Key pointers are offset by start so each chunk reads the key samples that line up
            // with its main samples.
            io.keyFirst = key[0].data() + start;
            io.keyLast = keyLast.data() + start;
            io.power = rampOver (power, start, chunk);
            // Only the active channels get buffers and ramps.
            for (int c = 0; c < numChannels; ++c)
            {
                io.main[c] = buffers[c].data() + start;
                io.compMix[c] = rampOver (mix[c], start, chunk);
                io.outputGain[c] = rampOver (makeUp[c], start, chunk);
            }
            return io;
        };

        // grMax is collected for each chunk, so it is compared chunk by chunk and not over the
        // whole run.
        float fastMax[2] = { 0.0f, 0.0f }, refMax[2] = { 0.0f, 0.0f };
        // Same settings, constants and IO for both engines, so their states advance in lock-step
        // and can be compared after every chunk.
        runEngine (fastState, settings, constants, makeIO (fastOut), fastMax);
        reference::runEngine (refState, settings, constants, makeIO (refOut), refMax);

        for (int c = 0; c < numChannels; ++c)
        {
            for (int i = start; i < start + chunk; ++i)
                dev.raise (dev.output,
                           std::fabs (static_cast<double> (fastOut[c][static_cast<size_t> (i)])
                                      - refOut[c][static_cast<size_t> (i)]));
            dev.raise (dev.grMax, std::fabs (static_cast<double> (fastMax[c]) - refMax[c]));
            dev.raise (dev.envelope,
                       std::fabs (static_cast<double> (fastState[c].grEnvelopeDb) - refState[c].grEnvelopeDb));
            dev.raise (dev.gateGain, std::fabs (static_cast<double> (fastState[c].gate.gain) - refState[c].gate.gain));
            // Unlike the envelope and gate gain, these three state values must be bit-identical.
            // The message gives the sample that ends the chunk.
            EXPECT_EQ (fastState[c].gate.open, refState[c].gate.open)
                << "channel " << c << " at sample " << start + chunk;
            EXPECT_EQ (fastState[c].gate.level, refState[c].gate.level)
                << "channel " << c << " at sample " << start + chunk;
            EXPECT_EQ (fastState[c].meanSquare, refState[c].meanSquare)
                << "channel " << c << " at sample " << start + chunk;
        }
        start += chunk;
    }
    return dev;
}

void expectWithinTolerance (const Deviation& d)
{
    EXPECT_LE (d.output, outputTolerance);
    EXPECT_LE (d.grMax, grMaxToleranceDb);
    EXPECT_LE (d.envelope, envelopeToleranceDb);
    EXPECT_LE (d.gateGain, gateGainTolerance);
}

// One test per sample rate, the longest of the suite, so that a parallel run (ctest, or the
// sharded run under emulation) spreads them over the cores.
class FastEngineAtEachSampleRate : public ::testing::TestWithParam<int>
{};

TEST_P (FastEngineAtEachSampleRate, MatchesTheModelForEverySwitchCombination)
{
    constexpr double sampleRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
    // 3 layouts × 4 key sources × 2 detector modes × 2 knees × 3 slopes = 144 scenarios of 0.5 s
    // per rate.
    constexpr std::uint32_t scenariosPerRate = 3 * 4 * 2 * 2 * 3;
    const auto rateIndex = static_cast<std::uint32_t> (GetParam());
    // Indexes 0 to 3 from the Range below.
    const double fs = sampleRates[rateIndex];
    Deviation worst;
    // Every scenario keeps the seed it has always had, numbered on across the rates in turn.
    std::uint32_t seed = 1 + rateIndex * scenariosPerRate;
    // The nesting order assigns the seeds: at 44.1 kHz they run 1 to 144, at 48 kHz from 145, so
    // reordering these loops reassigns every scenario's material.
    for (const Layout layout : { Layout::mono, Layout::stereo, Layout::linked })
        for (const Keys keys : { Keys::own, Keys::externalMono, Keys::externalStereo, Keys::silent })
            for (const bool peak : { true, false })
                for (const float knee : { 0.0f, 6.0f })
                    for (const float slope : { 0.0f, 0.5f, 1.0f })
                    {
                        const Scenario sc { fs, layout, keys, peak, knee, slope, 0.5, seed++ };
                        SCOPED_TRACE (describe (sc));
                        const auto d = compareEngines (sc);
                        expectWithinTolerance (d);
                        worst.raise (worst.output, d.output);
                        worst.raise (worst.grMax, d.grMax);
                        worst.raise (worst.envelope, d.envelope);
                        worst.raise (worst.gateGain, d.gateGain);
                        // Stops at the first failing scenario so one divergence does not repeat
                        // across the rest. HasFailure covers every failure in this test so far.
                        if (::testing::Test::HasFailure())
                            return;
                    }
    // Prints the worst case per rate to show the margin under the tolerances even when everything
    // passes.
    std::printf ("[ worst    ] %g Hz: output %.3g, grMax %.3g dB, envelope %.3g dB, gate gain %.3g\n", fs, worst.output,
                 worst.grMax, worst.envelope, worst.gateGain);
}

// Values 0 to 3, one for each entry of sampleRates.
INSTANTIATE_TEST_SUITE_P (FastEngine, FastEngineAtEachSampleRate, ::testing::Range (0, 4));

TEST (FastEngine, MatchesTheModelOverLongProgramme)
{
    // Runs of four to eight seconds with unusual slopes, to catch drift that the short scenarios
    // cannot accumulate.
    const Scenario scenarios[] = {
        { 48000.0, Layout::stereo, Keys::own, true, 6.0f, 0.75f, 8.0, 101 },
        { 44100.0, Layout::linked, Keys::own, false, 0.0f, 0.5f, 8.0, 102 },
        { 96000.0, Layout::stereo, Keys::externalStereo, true, 0.0f, 0.875f, 5.0, 103 },
        { 192000.0, Layout::linked, Keys::externalMono, false, 6.0f, 1.0f, 4.0, 104 },
        { 48000.0, Layout::mono, Keys::silent, true, 6.0f, 0.95f, 5.0, 105 },
    };
    for (const auto& sc : scenarios)
    {
        SCOPED_TRACE (describe (sc));
        expectWithinTolerance (compareEngines (sc));
    }
}

TEST (FastEngine, GateDecisionsAtTheThresholdMatchBitForBit)
{
    // Steady levels a few ulps either side of the gate's threshold and band edges: the follower
    // then equals the level, and one sample decides between opening, holding and closing.
    const auto constants = BlockConstants::forSampleRate (48000.0);
    for (const float thresholdDbfs : { -88.0f, -70.3f, -58.0f, -41.7f, -28.0f })
        for (const float edgeDb : { thresholdDbfs, thresholdDbfs - 2.0f })
        {
            const float centre = dbToLinear (edgeDb) - 1e-9f;
            // Steps 0 to 40 ulps down toward zero or up toward one, giving 81 levels around each
            // edge.
            for (int ulps = -40; ulps <= 40; ++ulps)
            {
                float level = centre;
                for (int k = 0; k < std::abs (ulps); ++k)
                    level = std::nextafter (level, ulps < 0 ? 0.0f : 1.0f);
                // Six starting states per level, so the one sample must agree whether the gate was
                // open, closed or part-way.
                for (const float startGain : { 1.0f, 0.5f, 0.0f })
                    for (const bool startOpen : { true, false })
                    {
                        ChannelSettings settings[2];
                        // The compressor is at slope 0, so the sample's change comes from the gate
                        // alone. Both entries are set although only channel 0 runs.
                        settings[0] = settings[1] =
                            withGate (compressor (48000.0, -18.0f, 0.0f, 0.0f, true), thresholdDbfs, 0.05f);
                        ChannelDspState fast[2], ref[2];
                        // Setting the follower to the input level makes this single sample decide.
                        fast[0].gate.gain = ref[0].gate.gain = startGain;
                        fast[0].gate.open = ref[0].gate.open = startOpen;
                        fast[0].gate.level = ref[0].gate.level = level;

                        float bufFast[1] = { level }, bufRef[1] = { level };
                        // Apart from channel count, length and buffer, the IO stays default.
                        BlockIO io;
                        io.numChannels = 1;
                        io.numSamples = 1;
                        float grFast[2] = {}, grRef[2] = {};
                        io.main[0] = bufFast;
                        runEngine (fast, settings, constants, io, grFast);
                        io.main[0] = bufRef;
                        reference::runEngine (ref, settings, constants, io, grRef);

                        ASSERT_EQ (fast[0].gate.open, ref[0].gate.open)
                            << "threshold " << thresholdDbfs << " ulps " << ulps;
                        ASSERT_EQ (fast[0].gate.gain, ref[0].gate.gain)
                            << "threshold " << thresholdDbfs << " ulps " << ulps;
                        // The processed sample must also be bit-identical, not only the gate
                        // state.
                        ASSERT_EQ (bufFast[0], bufRef[0]);
                    }
            }
        }
}

TEST (FastEngine, ChunkingDoesNotChangeTheResult)
{
    const double fs = 48000.0;
    Session s;
    s.sampleRate = fs;
    s.numChannels = 2;
    s.main[0] = variedSignal (samplesFor (2.0, fs), fs, 11);
    s.main[1] = variedSignal (samplesFor (2.0, fs), fs, 12);
    for (const bool peak : { true, false })
        for (const bool linked : { false, true })
        {
            SCOPED_TRACE (::testing::Message() << (peak ? "peak" : "rms") << (linked ? " linked" : " unlinked"));
            s.linked = linked;
            s.settings[0] = withGate (compressor (fs, -30.0f, 0.75f, 6.0f, peak, 1.0f, 0.3f), -50.0f, 0.1f);
            s.settings[1] = withGate (compressor (fs, -20.0f, 0.5f, 0.0f, peak, 10.0f, 1.0f), -60.0f, 0.5f);
            // A single chunk covering the whole signal serves as the reference for every split.
            const auto whole = run (fastEngine(), s, static_cast<int> (s.main[0].size()));
            // Nor does the instruction set: the baseline kernels give what the AVX2 ones give.
            if (kernelsForThisProcessor() != Kernels::baseline)
            {
                // Chunks of 100 are used here, so this checks the kernel choice and the chunking
                // together.
                const auto baseline = run (fastEngine (Kernels::baseline), s, 100);
                EXPECT_EQ (baseline.main[0], whole.main[0]);
                EXPECT_EQ (baseline.main[1], whole.main[1]);
                EXPECT_EQ (baseline.grMax[0], whole.grMax[0]);
                EXPECT_EQ (baseline.state[1].grEnvelopeDb, whole.state[1].grEnvelopeDb);
            }
            // Sizes of 1 and 7 split nothing evenly; equality is exact, with no tolerance.
            for (const int chunk : { 1, 7, 64, 100, 256, 1000 })
            {
                const auto chunked = run (fastEngine(), s, chunk);
                EXPECT_EQ (chunked.main[0], whole.main[0]) << chunk;
                EXPECT_EQ (chunked.main[1], whole.main[1]) << chunk;
                EXPECT_EQ (chunked.grMax[0], whole.grMax[0]) << chunk;
                EXPECT_EQ (chunked.state[1].grEnvelopeDb, whole.state[1].grEnvelopeDb) << chunk;
                EXPECT_EQ (chunked.state[1].gate.gain, whole.state[1].gate.gain) << chunk;
            }
        }
}
} // namespace
} // namespace velmar::dsp::test
