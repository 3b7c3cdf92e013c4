/*
 * Checks the gate's behaviour on both engines through one parameterised fixture. Each test builds
 * a one-channel session with the compressor at 1:1, runs it with a per-sample trace, and reads the
 * gate gain and open flag sample by sample. The trace forces single-sample processing, so
 * positions in the trace line up with input samples. The checks cover unity when off, passing
 * inside the band, an exact 80 dB-per-period fall to zero, reopening only above threshold, a ramp
 * that cannot be interrupted, dips bridged by the follower, and the closing of a fresh channel.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace velmar::dsp::test
{
namespace
{
// Gate threshold -58 dBFS (-40 dBu), rate 50 ms, at 48 kHz; the compressor is at 1:1 so the
// output is the input times the gate gain.
class Gate : public ::testing::TestWithParam<Engine>
{
protected:
    static constexpr double fs = 48000.0;
    // 0.05 s × 48000.
    static constexpr int rampSamples = 2400; // one gate-rate period

    static Session monoSession (std::vector<float> input, bool gateOn = true)
    {
        Session s;
        s.sampleRate = fs;
        s.numChannels = 1;
        s.main[0] = std::move (input);
        auto settings = compressor (fs, -18.0f, 0.0f, 0.0f, true);
        s.settings[0] = s.settings[1] = gateOn ? withGate (settings, -58.0f, 0.05f) : settings;
        // Without this, the follower would start at zero and the gate would close at once, as in
        // the fresh-channel test.
        s.initial[0].gate.level = dbToLinear (-50.0); // as if a -50 dBFS tone had been playing
        return s;
    }

    // A 1 kHz sine with the given peak.
    static std::vector<float> tone (double seconds, double peakDbfs)
    {
        return sine (samplesFor (seconds, fs), fs, 1000.0, peakDbfs);
    }

    // Returns v.size() when no element matches, so callers check it before indexing.
    static size_t firstIndex (const std::vector<float>& v, size_t from, bool (*predicate) (float))
    {
        return static_cast<size_t> (std::find_if (v.begin() + static_cast<long> (from), v.end(), predicate)
                                    - v.begin());
    }
};

TEST_P (Gate, OffMeansUnityGainAtAnyLevel)
{
    for (const double levelDbfs : { -300.0, -80.0, -10.0 })
        for (const float startGain : { 1.0f, 0.0f })
        {
            SCOPED_TRACE (::testing::Message() << "level " << levelDbfs << " start gain " << startGain);
            // -300 selects digital silence rather than a sine.
            auto s = monoSession (levelDbfs < -200.0 ? silence (samplesFor (0.1, fs)) : tone (0.1, levelDbfs), false);
            s.initial[0].gate.gain = startGain;
            // The open flag matches the gain so the starting state is consistent.
            s.initial[0].gate.open = startGain > 0.0f;
            const auto out = run (GetParam(), s, 256, true);
            const auto& gain = out.trace.gateGain[0];

            // 240 samples in.
            EXPECT_GT (gain[static_cast<size_t> (samplesFor (0.005, fs))], 0.9999f); // back within 5 ms
            // In float the opening step comes to rest a few ulps below 1 (within 1e-6, -1e-5 dB).
            EXPECT_NEAR (gain.back(), 1.0f, 1e-6);
            // Only a channel already at unity passes the input untouched; from 0 the first samples
            // are still rising.
            if (startGain == 1.0f)
            {
                EXPECT_EQ (out.main[0], s.main[0]);
            }
        }
}

TEST_P (Gate, ToneAboveThresholdAndInsideTheBandPassesUnchanged)
{
    // -50 is above the -58 threshold and -59 is inside the band, down to -60, so the gate must
    // never move.
    const auto s = monoSession (concat ({ tone (0.2, -50.0), tone (0.3, -59.0) }));
    const auto out = run (GetParam(), s, 256, true);
    EXPECT_EQ (out.main[0], s.main[0]);
    EXPECT_TRUE (out.state[0].gate.open);
    EXPECT_EQ (*std::min_element (out.trace.gateGain[0].begin(), out.trace.gateGain[0].end()), 1.0f);
}

TEST_P (Gate, BelowTheBandGainFallsEightyDbPerPeriodToExactlyZero)
{
    const int drop = samplesFor (0.1, fs);
    // -61 lies below the band, so the gate must start closing.
    const auto s = monoSession (concat ({ tone (0.1, -50.0), tone (0.3, -61.0) }));
    const auto out = run (GetParam(), s, 256, true);
    const auto& gain = out.trace.gateGain[0];

    const size_t closeStart = firstIndex (gain, 0, [] (float g) { return g < 1.0f; });
    ASSERT_LT (closeStart, gain.size());
    // The follower needs a moment to fall from -50 to below -60 dBFS (about 11.5 ms).
    EXPECT_GT (closeStart, static_cast<size_t> (drop + samplesFor (0.009, fs)));
    // Drop at sample 4800, so closing must begin between samples 5232 and 5472.
    EXPECT_LT (closeStart, static_cast<size_t> (drop + samplesFor (0.014, fs)));

    const size_t zeroAt = firstIndex (gain, closeStart, [] (float g) { return g == 0.0f; });
    // About 2400 gain values from the first reduced sample to the first exact zero.
    EXPECT_NEAR (static_cast<double> (zeroAt - closeStart + 1), rampSamples, 2.0);

    // Each step is -80 / 2400, about -0.0333 dB, starting with the first reduced sample.
    EXPECT_NEAR (linearToDb (gain[closeStart]), -80.0 / rampSamples, 1e-4);
    for (size_t i = closeStart + 1; i < zeroAt; ++i)
        ASSERT_NEAR (linearToDb (gain[i]) - linearToDb (gain[i - 1]), -80.0 / rampSamples, 1e-3) << "sample " << i;

    // Once at zero, the gain and the output stay exactly zero.
    for (size_t i = zeroAt; i < gain.size(); ++i)
    {
        ASSERT_EQ (gain[i], 0.0f);
        ASSERT_EQ (out.main[0][i], 0.0f);
    }
}

TEST_P (Gate, ClosedGateReopensOnlyAboveTheThreshold)
{
    const int closed = samplesFor (0.2, fs), band = samplesFor (0.2, fs);
    // 0.2 s at -70 closes the gate; 0.2 s at -59 sits inside the band and must not open it; -57 is
    // above threshold.
    const auto s = monoSession (concat ({ tone (0.2, -70.0), tone (0.2, -59.0), tone (0.1, -57.0) }));
    const auto out = run (GetParam(), s, 256, true);
    const auto& gain = out.trace.gateGain[0];

    // Fully closed by the end of the first segment, 9600 samples.
    ASSERT_EQ (gain[static_cast<size_t> (closed - 1)], 0.0f);
    for (int i = closed; i < closed + band; ++i)
    {
        ASSERT_EQ (gain[static_cast<size_t> (i)], 0.0f) << "sample " << i;
        ASSERT_EQ (out.trace.gateOpen[0][static_cast<size_t> (i)], 0);
    }
    EXPECT_GT (gain[static_cast<size_t> (closed + band + samplesFor (0.005, fs))], 0.999f);
    EXPECT_TRUE (out.state[0].gate.open);
}

TEST_P (Gate, ReturningIntoTheBandDoesNotStopAClosingRamp)
{
    const int drop = samplesFor (0.1, fs);
    const auto steady = run (GetParam(), monoSession (concat ({ tone (0.1, -50.0), tone (0.3, -61.0) })), 256, true);
    const auto& reference = steady.trace.gateGain[0];
    const size_t closeStart = static_cast<size_t> (
        std::find_if (reference.begin(), reference.end(), [] (float g) { return g < 1.0f; }) - reference.begin());

    // Same, but the tone rises into the band half-way down the ramp.
    const int intoBand = static_cast<int> (closeStart) + rampSamples / 2;
    // The tone rises at closeStart + 1200, half of the 2400-sample ramp.
    const auto s = monoSession (
        concat ({ tone (0.1, -50.0), sine (intoBand - drop, fs, 1000.0, -61.0, 2.0 * pi * 1000.0 * drop / fs),
                  sine (samplesFor (0.4, fs) - intoBand, fs, 1000.0, -59.0, 2.0 * pi * 1000.0 * intoBand / fs) }));
    const auto out = run (GetParam(), s, 256, true);

    // The ramp is a function of the gain alone, so it finishes on the same sample.
    for (size_t i = closeStart; i < closeStart + rampSamples + 10; ++i)
        ASSERT_EQ (out.trace.gateGain[0][i], reference[i]) << "sample " << i;
    EXPECT_EQ (out.state[0].gate.gain, 0.0f);
}

TEST_P (Gate, ShortDipsAreBridgedByTheFollower)
{
    struct Dip
    {
        double ms;
        bool closes;
    };
    // The follower falls about 8.7 dB per 10 ms: from -50 dBFS it leaves the band (-60) after ~11.5 ms.
    for (const Dip dip : { Dip { 3.0, false }, Dip { 8.0, false }, Dip { 15.0, true }, Dip { 40.0, true } })
    {
        SCOPED_TRACE (::testing::Message() << dip.ms << " ms dip");
        const auto s =
            monoSession (concat ({ tone (0.1, -50.0), silence (samplesFor (dip.ms * 0.001, fs)), tone (0.1, -50.0) }));
        const auto out = run (GetParam(), s, 256, true);
        const float lowest = *std::min_element (out.trace.gateGain[0].begin(), out.trace.gateGain[0].end());
        if (dip.closes)
            EXPECT_LT (lowest, 1.0f);
        else
            EXPECT_EQ (lowest, 1.0f);
        // After each dip the tone brings the gain back to unity.
        EXPECT_GT (out.state[0].gate.gain, 0.999f); // and the tone opens it again
    }
}

TEST_P (Gate, FreshChannelWithSilenceClosesOverOnePeriod)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const float gateRate : { 0.02f, 0.05f, 0.5f, 2.0f })
        {
            SCOPED_TRACE (::testing::Message() << rate << " Hz, rate " << gateRate << " s");
            Session s;
            s.sampleRate = rate;
            s.numChannels = 1;
            // A period in samples: 882 for 20 ms at 44.1 kHz, 384000 for 2 s at 192 kHz.
            const double expected = gateRate * rate;
            // Ten more milliseconds of silence leave room for the gain to reach zero.
            s.main[0] = silence (static_cast<int> (expected) + samplesFor (0.01, rate));
            // The state stays default, with no initial follower level, so the silence closes the
            // gate from the first sample.
            s.settings[0] = s.settings[1] = withGate (compressor (rate, -18.0f, 0.0f, 0.0f, true), -58.0f, gateRate);
            const auto out = run (GetParam(), s, 256, true);
            const auto& gain = out.trace.gateGain[0];
            const auto zeroAt = std::find (gain.begin(), gain.end(), 0.0f) - gain.begin();
            // Equal steps in dB even over 384000 of them (2 s at 192 kHz): half-way down at
            // -40 dB, and 0 within a sample of one period.
            EXPECT_NEAR (static_cast<double> (zeroAt + 1), expected, 1.0);
            // For 50 ms at 48 kHz, expected is 2400 and halfWay is 1199, where the gain should be
            // -80 × 1200 / 2400 = -40 dB.
            const auto halfWay = static_cast<size_t> (expected / 2.0) - 1;
            EXPECT_NEAR (linearToDb (gain[halfWay]), -80.0 * static_cast<double> (halfWay + 1) / expected, 1e-3);
        }
}

// Each engine's name becomes the suffix of the test name.
INSTANTIATE_TEST_SUITE_P (Engines, Gate, ::testing::ValuesIn (bothEngines()),
                          [] (const auto& info) { return info.param.name; });
} // namespace
} // namespace velmar::dsp::test
