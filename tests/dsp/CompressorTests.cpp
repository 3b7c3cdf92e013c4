/*
 * Runs each test against both engines, through the shared run helper on mono sessions. The tests
 * cover the static curve in peak mode, the other detector's reading of sines, peak attack and
 * release timing, that mode's indifference to the time knobs, and peak mode leaving meanSquare
 * untouched. Reduction is checked three ways: the final envelope state, the output/input ratio,
 * and grMax.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmar::dsp::test
{
namespace
{
class Compressor : public ::testing::TestWithParam<Engine>
{
protected:
    static constexpr double fs = 48000.0;

    // Mono channel, no gate, unity make-up: the output/input ratio is the compressor's gain.
    static Session monoSession (std::vector<float> input, const ChannelSettings& settings)
    {
        Session s;
        s.sampleRate = fs;
        s.numChannels = 1;
        s.main[0] = std::move (input);
        s.settings[0] = s.settings[1] = settings;
        return s;
    }
};

struct CurvePoint
{
    // Input level and threshold in dBFS, slope as in the hard-knee formula below, knee width in
    // dB.
    float thresholdDbfs, slope, kneeDb, levelDbfs;
    double expectedReductionDb;
};

TEST_P (Compressor, SteadyPeakLevelSettlesOnTheStaticCurve)
{
    // With x = level − threshold, -6 − (-18) = 12, so slope 0.75 gives 9 dB and slope 1 gives 12.
    // For -58 and 0 dBFS, x = 58 and 0.75 × 58 = 43.5. Inside the 6 dB knee the expected values
    // follow S(x + 3)²/12: x = 0 gives 0.75 × 9/12, x = 1 gives 16/12, and x = -2 gives 1/12.
    const CurvePoint points[] = {
        // hard knee: r = S * max(x, 0)
        { -18.0f, 0.75f, 0.0f, -6.0f, 9.0 },
        { -18.0f, 0.5f, 0.0f, -6.0f, 6.0 },
        { -18.0f, 1.0f, 0.0f, -6.0f, 12.0 }, // limiter: the output sits at the threshold
        { -18.0f, 0.0f, 0.0f, -6.0f, 0.0 }, // 1:1
        { -18.0f, 0.75f, 0.0f, -18.0f, 0.0 },
        { -18.0f, 0.75f, 0.0f, -30.0f, 0.0 },
        { 2.0f, 0.75f, 0.0f, 0.0f, 0.0 },
        { -58.0f, 0.75f, 0.0f, 0.0f, 43.5 },
        // soft knee of 6 dB: joins 0 at x = -3 and S * x at x = +3
        { -18.0f, 0.75f, 6.0f, -18.0f, 0.75 * 9.0 / 12.0 },
        { -18.0f, 1.0f, 6.0f, -18.0f, 9.0 / 12.0 },
        { -18.0f, 0.75f, 6.0f, -17.0f, 0.75 * 16.0 / 12.0 },
        { -18.0f, 0.75f, 6.0f, -20.0f, 0.75 * 1.0 / 12.0 },
        { -18.0f, 0.75f, 6.0f, -15.0f, 0.75 * 3.0 },
        { -18.0f, 0.75f, 6.0f, -6.0f, 9.0 },
        { -18.0f, 0.75f, 6.0f, -21.0f, 0.0 },
        { -18.0f, 0.75f, 6.0f, -30.0f, 0.0 },
    };

    for (const auto& p : points)
    {
        SCOPED_TRACE (::testing::Message() << "threshold " << p.thresholdDbfs << " slope " << p.slope << " knee "
                                           << p.kneeDb << " level " << p.levelDbfs);
        // 0.3 s of a constant level gives the detector time to settle, so all three readings match
        // within 1e-3 dB.
        const auto in = constant (samplesFor (0.3, fs), dbToLinear (p.levelDbfs));
        const auto out = run (GetParam(), monoSession (in, compressor (fs, p.thresholdDbfs, p.slope, p.kneeDb, true)));

        EXPECT_NEAR (out.state[0].grEnvelopeDb, p.expectedReductionDb, 1e-3);
        // Measured at the last sample, where the gain has settled.
        EXPECT_NEAR (reductionDbAt (out, in, 0, in.size() - 1), p.expectedReductionDb, 1e-3);
        EXPECT_NEAR (out.grMax[0], p.expectedReductionDb, 1e-3);
    }
}

// Threshold -20 and 0 dBFS give x = 20, and the 0.5 slope makes that 10 dB.
TEST_P (Compressor, RmsDetectorReadsASineAtItsPeakLevel)
{
    // Threshold -20 dBFS, 2:1, hard knee: a sine read at 0 dBFS gives 10 dB of reduction.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const double hz : { 1000.0, 5000.0 })
        {
            SCOPED_TRACE (::testing::Message() << rate << " Hz rate, " << hz << " Hz sine");
            Session s;
            s.sampleRate = rate;
            s.numChannels = 1;
            s.main[0] = sine (samplesFor (0.6, rate), rate, hz, 0.0);
            s.settings[0] = s.settings[1] = compressor (rate, -20.0f, 0.5f, 0.0f, false);
            // Tracing forces run to one sample per call, so the 256 chunk size has no effect here.
            const auto out = run (GetParam(), s, 256, true);

            double sum = 0.0;
            const int from = samplesFor (0.5, rate), to = samplesFor (0.6, rate);
            // Averaging over the last 0.1 s smooths the ripple in the reading; the check holds
            // within 0.05 dB at every rate and frequency.
            for (int i = from; i < to; ++i)
                sum += out.trace.envelope[0][static_cast<size_t> (i)];
            EXPECT_NEAR (sum / (to - from), 10.0, 0.05);
        }
}

TEST_P (Compressor, FastAttackAndThreeSecondRelease)
{
    // Attack 0.1 ms and release 3 s at 48 kHz: a step to 9 dB of reduction and back.
    const int onset = samplesFor (0.05, fs), hold = samplesFor (0.05, fs), tail = samplesFor (3.2, fs);
    const auto in = concat ({ silence (onset), constant (hold, dbToLinear (-6.0)), silence (tail) });
    const auto out =
        run (GetParam(), monoSession (in, compressor (fs, -18.0f, 0.75f, 0.0f, true, 0.1f, 3.0f)), 1, true);
    const auto& env = out.trace.envelope[0];

    // The coefficient is exp(-1/(T·fs)) with T·fs = 0.0001 × 48000 = 4.8 samples, about 0.812.
    // After n loud samples the envelope is 9(1 − aⁿ); at n = 24, aⁿ = e⁻⁵ and the value is about
    // 8.94. The index is onset + n − 1 because the sample at onset is step 1.
    const double attack = std::exp (-1.0 / (0.0001 * fs));
    for (const int n : { 1, 5, 10, 24 })
        EXPECT_NEAR (env[static_cast<size_t> (onset + n - 1)], 9.0 * (1.0 - std::pow (attack, n)), 1e-3)
            << n << " samples into the attack";
    // samplesFor(0.0005) is 24, so this index is step 25: 9(1 − e^-5.2) ≈ 8.95.
    EXPECT_GT (env[static_cast<size_t> (onset + samplesFor (0.0005, fs))], 8.9); // settled within half a millisecond

    // This is the last loud sample; the release is measured relative to its envelope and divided
    // by the ideal exp(-t/3).
    const size_t releaseStart = static_cast<size_t> (onset + hold - 1);
    const double top = env[releaseStart];
    // The float recurrence with a coefficient this close to 1 runs about 0.5 % fast over 3 s.
    for (const double seconds : { 0.1, 1.0, 3.0 })
        EXPECT_NEAR (env[releaseStart + static_cast<size_t> (samplesFor (seconds, fs))] / top
                         / std::exp (-seconds / 3.0),
                     1.0, 0.01)
            << seconds << " s into the release";
}

TEST_P (Compressor, RmsModeIgnoresTheAttackAndReleaseKnobs)
{
    const auto in = variedSignal (samplesFor (1.0, fs), fs, 7);
    const auto fastKnobs = run (GetParam(), monoSession (in, compressor (fs, -30.0f, 0.75f, 6.0f, false, 0.1f, 0.05f)));
    const auto slowKnobs =
        run (GetParam(), monoSession (in, compressor (fs, -30.0f, 0.75f, 6.0f, false, 200.0f, 3.0f)));
    // Exact equality: both runs must produce the same samples whatever the knobs are.
    EXPECT_EQ (fastKnobs.main[0], slowKnobs.main[0]);

    // whereas in peak mode the same knob change is audible
    const auto peakFast = run (GetParam(), monoSession (in, compressor (fs, -30.0f, 0.75f, 6.0f, true, 0.1f, 0.05f)));
    const auto peakSlow = run (GetParam(), monoSession (in, compressor (fs, -30.0f, 0.75f, 6.0f, true, 200.0f, 3.0f)));
    // The peak pair must differ, which shows the knob values do reach the engine.
    EXPECT_NE (peakFast.main[0], peakSlow.main[0]);
}

TEST_P (Compressor, PeakModeLeavesTheRmsStateWhereItWas)
{
    auto settings = compressor (fs, -30.0f, 0.75f, 0.0f, true);
    auto s = monoSession (variedSignal (samplesFor (0.2, fs), fs, 3), settings);
    // A non-zero seed value, so any write by peak mode would show up in the exact comparison.
    s.initial[0].meanSquare = 0.125f;
    EXPECT_EQ (run (GetParam(), s).state[0].meanSquare, 0.125f);
}

// Each test name gets the engine's name as its suffix.
INSTANTIATE_TEST_SUITE_P (Engines, Compressor, ::testing::ValuesIn (bothEngines()),
                          [] (const auto& info) { return info.param.name; });
} // namespace
} // namespace velmar::dsp::test
