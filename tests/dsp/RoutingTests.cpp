/*
 * Runs stereo and mono sessions through both engines to check how the key source, stereo link,
 * side-chain, compressor in/out, power and channel count route signal between the two channels'
 * detectors, gates and outputs. The fixture builds two-channel sessions in which both channels get
 * the same compressor and gate settings, with signals of one fixed 0.3 s length. Each test edits
 * the session's routing fields, runs it through the engine given as the test parameter, and checks
 * the final channel states, the grMax readings or the output samples.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmar::dsp::test
{
namespace
{
// Threshold -18 dBFS, 4:1, hard knee: a -6 dBFS key gives 9 dB of reduction. Gate at -58 dBFS.
class Routing : public ::testing::TestWithParam<Engine>
{
protected:
    static constexpr double fs = 48000.0;
    static constexpr double loudDbfs = -6.0;
    // A -6 dBFS key is 12 dB over the -18 dBFS threshold, and a slope of 0.75 turns that into 9 dB
    // of reduction.
    static constexpr double expectedDb = 9.0;

    static Session stereo (std::vector<float> a, std::vector<float> b)
    {
        Session s;
        s.sampleRate = fs;
        s.numChannels = 2;
        s.main[0] = std::move (a);
        s.main[1] = std::move (b);
        // Both channels get identical settings, so any difference between A and B comes from
        // routing alone.
        s.settings[0] = s.settings[1] = withGate (compressor (fs, -18.0f, 0.75f, 0.0f, true), -58.0f, 0.05f);
        return s;
    }

    static int length() { return samplesFor (0.3, fs); }
    // A square wave: its peak level is steady, so peak-mode reduction settles without ripple.
    static std::vector<float> loud()
    {
        auto v = constant (length(), dbToLinear (loudDbfs));
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = (i / 50) % 2 == 0 ? v[i] : -v[i];
        return v;
    }
    // At -40 dBFS this tone sits well above the -58 dBFS gate threshold, so a gate fed with it
    // stays open.
    static std::vector<float> quiet() { return sine (length(), fs, 440.0, -40.0, 1.0); }
    static std::vector<float> steadyKey() { return constant (length(), dbToLinear (loudDbfs)); }
};

TEST_P (Routing, LinkedChannelsReactToEitherChannel)
{
    for (const bool linked : { false, true })
    {
        SCOPED_TRACE (linked ? "linked" : "unlinked");
        // A is silent and B loud: unlinked, A sees only its own silence, so no reduction and a
        // closed gate; linked, it follows B.
        auto s = stereo (silence (length()), loud());
        s.linked = linked;
        const auto out = run (GetParam(), s);

        if (linked)
        {
            // Linked, A's envelope is not just close to B's but exactly equal to it.
            EXPECT_EQ (out.state[0].grEnvelopeDb, out.state[1].grEnvelopeDb);
            EXPECT_EQ (out.state[0].gate.gain, 1.0f);
            EXPECT_EQ (out.grMax[0], out.grMax[1]);
        }
        else
        {
            EXPECT_EQ (out.state[0].grEnvelopeDb, 0.0f);
            EXPECT_EQ (out.state[0].gate.gain, 0.0f);
            EXPECT_EQ (out.grMax[0], 0.0f);
        }
        // In either case B itself settles close to the 9 dB target.
        EXPECT_GT (out.state[1].grEnvelopeDb, 8.0f);
        EXPECT_EQ (out.state[1].gate.gain, 1.0f);
    }
}

TEST_P (Routing, SideChainKeysTheCompressorsButNotTheGates)
{
    struct Case
    {
        const char* name;
        bool stereoKey, firstLoud, lastLoud;
        double expectedA, expectedB;
    };
    // With one side-chain channel, keyFirst keys both compressors; with two, keyFirst keys A and
    // keyLast keys B.
    const Case cases[] = {
        { "mono side-chain keys both", false, true, true, expectedDb, expectedDb },
        { "first side-chain channel keys A", true, true, false, expectedDb, 0.0 },
        { "last side-chain channel keys B", true, false, true, 0.0, expectedDb },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A carries a quiet tone (gate stays open), B is silent (its gate closes).
        auto s = stereo (quiet(), silence (length()));
        s.keys = KeySource::external;
        s.keyFirst = c.firstLoud ? steadyKey() : silence (length());
        if (c.stereoKey)
            s.keyLast = c.lastLoud ? steadyKey() : silence (length());
        const auto out = run (GetParam(), s);

        EXPECT_NEAR (out.state[0].grEnvelopeDb, c.expectedA, 1e-3);
        EXPECT_NEAR (out.state[1].grEnvelopeDb, c.expectedB, 1e-3);
        // The reduction is also read off A's audio near its end, so the envelope's value must
        // really be applied to the output.
        EXPECT_NEAR (reductionDbAt (out, s.main[0], 0, s.main[0].size() - 50), c.expectedA, 1e-3);
        EXPECT_EQ (out.state[0].gate.gain, 1.0f);
        EXPECT_EQ (out.state[1].gate.gain, 0.0f);
    }
}

TEST_P (Routing, MissingSideChainMeansNoReductionButAWorkingGate)
{
    auto s = stereo (loud(), sine (length(), fs, 440.0, -70.0));
    // The compressors hear nothing, but each gate still follows its own main input; B at -70 dBFS
    // is under the threshold.
    s.keys = KeySource::silent;
    const auto out = run (GetParam(), s);

    EXPECT_EQ (out.state[0].grEnvelopeDb, 0.0f);
    EXPECT_EQ (out.state[1].grEnvelopeDb, 0.0f);
    EXPECT_EQ (out.grMax[0], 0.0f);
    EXPECT_EQ (out.main[0], s.main[0]); // open gate, no reduction: untouched
    EXPECT_EQ (out.state[1].gate.gain, 0.0f); // below the gate threshold: closed
}

TEST_P (Routing, CompOutRemovesReductionAndMakeUpButKeepsTheGate)
{
    for (const bool compIn : { true, false })
    {
        SCOPED_TRACE (compIn ? "comp in" : "comp out");
        auto s = stereo (loud(), concat ({ quiet(), silence (length()) }));
        // B lasts two lengths; A is padded to match with a constant 0.5, so index length - 10
        // still lies in A's square wave.
        s.main[0].resize (s.main[1].size(), 0.5f);
        const auto n = s.main[0].size();
        for (int c = 0; c < 2; ++c)
        {
            s.mix[c].assign (n, compIn ? 1.0f : 0.0f);
            s.makeUp[c].assign (n, 2.0f);
        }
        const auto out = run (GetParam(), s);

        const size_t i = static_cast<size_t> (length()) - 10;
        if (compIn)
            EXPECT_NEAR (out.main[0][i] / s.main[0][i], 2.0 * std::pow (10.0, -expectedDb / 20.0), 1e-4);
        else
            EXPECT_EQ (out.main[0][i], s.main[0][i]);
        EXPECT_GT (out.grMax[0], compIn ? 8.0f : -1.0f);
        if (! compIn)
        {
            // Comp out, grMax must read exactly 0, not merely stay small.
            EXPECT_EQ (out.grMax[0], 0.0f);
        }
        EXPECT_EQ (out.state[1].gate.gain, 0.0f); // the gate of B closed in either case
        // B ends in silence under a closed gate, so its last sample is exactly 0.
        EXPECT_EQ (out.main[1].back(), 0.0f);
    }
}

TEST_P (Routing, PowerOffPassesTheDryInputExactlyWhileTheStateRuns)
{
    // Loud A with make-up, B silent with a closing gate: nothing of it may reach the output.
    auto s = stereo (loud(), concat ({ quiet(), silence (length()) }));
    s.main[0].resize (s.main[1].size(), 0.5f);
    const auto n = s.main[0].size();
    // Power is 0 for every sample, yet the state still runs, as the later checks of the envelope
    // and the gate show.
    s.power.assign (n, 0.0f);
    s.makeUp[0].assign (n, 3.0f);
    s.makeUp[1].assign (n, 3.0f);
    const auto out = run (GetParam(), s);

    EXPECT_EQ (out.main[0], s.main[0]);
    EXPECT_EQ (out.main[1], s.main[1]);
    EXPECT_GT (out.state[0].grEnvelopeDb, 8.0f);
    EXPECT_EQ (out.state[1].gate.gain, 0.0f);
    EXPECT_EQ (out.grMax[0], 0.0f); // the display scales with power too
}

TEST_P (Routing, PowerRampBlendsWetAndDry)
{
    auto s = stereo (loud(), loud());
    const auto n = s.main[0].size();
    s.power.assign (n, 0.25f);
    // The fully wet reference is a copy of the session run with power at 1; at 0.25 each checked
    // sample must lie a quarter of the way from dry to wet.
    const auto wet = [&] {
        auto full = s;
        full.power.assign (n, 1.0f);
        return run (GetParam(), full);
    }();
    const auto out = run (GetParam(), s);
    for (size_t i = 0; i < n; i += 97)
        ASSERT_NEAR (out.main[0][i], s.main[0][i] + 0.25f * (wet.main[0][i] - s.main[0][i]), 1e-6) << "sample " << i;
}

TEST_P (Routing, MonoProcessesChannelAOnly)
{
    Session s;
    s.sampleRate = fs;
    s.numChannels = 1;
    s.linked = true; // has no effect with one channel
    s.main[0] = loud();
    s.settings[0] = s.settings[1] = compressor (fs, -18.0f, 0.75f, 0.0f, true);
    // A nonzero starting envelope on B shows that channel B is left untouched when only one
    // channel is processed.
    s.initial[1].grEnvelopeDb = 3.0f;
    const auto out = run (GetParam(), s);
    EXPECT_GT (out.state[0].grEnvelopeDb, 8.0f);
    EXPECT_EQ (out.state[1].grEnvelopeDb, 3.0f);
    EXPECT_EQ (out.grMax[1], 0.0f);
}

// Each test runs once per engine, with the engine's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P (Engines, Routing, ::testing::ValuesIn (bothEngines()),
                          [] (const auto& info) { return info.param.name; });
} // namespace
} // namespace velmar::dsp::test
