// The processor as a host drives it: routing, link, the power and "Comp/Limit In" fades, and the
// values published for the meters.

#include <gtest/gtest.h>

#include "ProcessorRig.h"

namespace
{
using Set = juce::AudioChannelSet;

// Largest per-sample difference over the first `channels` channels, walking a's length, so b needs
// at least as many samples; exactly 0 means bit-identical, which is how the tests prove a path is
// fully dry.
float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
{
    auto worst = 0.0f;
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}

float peakDbfs (const juce::AudioBuffer<float>& b, int ch) { return dbfs (b.getMagnitude (ch, 0, b.getNumSamples())); }
} // namespace

TEST (SignalPath, HardKneeLimitsAtThreeToOneAboveThreshold)
{
    // Threshold 0 dBu = -18 dBFS, 4:1, hard knee: a -6 dBFS tone is reduced by 9 dB.
    ProcessorRig rig;
    rig.set ("threshold_A", 0.0f);
    rig.set ("hard_A", 1.0f);
    rig.set ("attack_A", 0.1f);
    rig.set ("release_A", 0.05f);
    // Unlinked, each channel is keyed by its own input, so channel B's silence leaves it
    // unreduced.
    rig.set ("link", 0.0f);
    rig.prepare();
    // A steady -6 dBFS key (a square wave) lets the envelope settle on the static curve.
    const auto minus6 = std::pow (10.0f, -6.0f / 20.0f);
    rig.runFor (48000,
                ProcessorRig::onChannel (0, [=] (int, juce::int64 i) { return i % 96 < 48 ? minus6 : -minus6; }));
    // -6 dBFS is 12 dB over the -18 dBFS threshold, and 9 dB of reduction leaves 3 dB of that
    // overshoot, a quarter of it.
    EXPECT_NEAR (rig.gainReduction (0), 9.0f, 1e-3f);
    EXPECT_EQ (rig.gainReduction (1), 0.0f) << "channel B hears only its own silent input";
}

TEST (SignalPath, PowerOffReachesTheDryInputExactlyAfterTwentyMilliseconds)
{
    // At 48 kHz a 480-sample block is 10 ms, so the 20 ms fade spans exactly two blocks.
    ProcessorRig rig (Set::stereo(), Set::disabled(), 48000.0, 480);
    rig.set ("threshold_A", -40.0f);
    rig.set ("ratio_A", 1.0f);
    rig.set ("gate_A", -20.0f);
    rig.prepare();
    rig.runFor (48000, ProcessorRig::sine (0.5f));

    rig.set ("power", 0.0f);
    auto& first = rig.run (480, ProcessorRig::sine (0.5f));
    EXPECT_GT (maxAbsDifference (first, rig.input, 2), 1e-3f) << "the fade takes 960 samples";
    auto& second = rig.run (480, ProcessorRig::sine (0.5f));
    // Index 478 of the second block is the 959th sample since power went off and still differs;
    // index 479, the 960th, must equal the input.
    EXPECT_GT (std::abs (second.getSample (0, 478) - rig.input.getSample (0, 478)), 0.0f);
    EXPECT_EQ (second.getSample (0, 479), rig.input.getSample (0, 479)) << "sample 960 is dry";

    auto& after = rig.run (480, ProcessorRig::sine (0.5f));
    EXPECT_EQ (maxAbsDifference (after, rig.input, 2), 0.0f);
    EXPECT_EQ (rig.gainReduction (0), 0.0f);
    EXPECT_LT (rig.gateGain (0), 1.0f) << "the gate keeps running and the meter still shows it";
}

TEST (SignalPath, CompOutRemovesReductionAndMakeUpButKeepsTheGate)
{
    ProcessorRig rig;
    rig.set ("link", 0.0f);
    rig.set ("threshold_A", -40.0f);
    rig.set ("output_A", 6.0f);
    // Set before prepare, so comp-out applies without a fade and the first block can be compared
    // exactly; the +6 dB make-up on output_A would otherwise show as a difference.
    rig.set ("comp_A", 0.0f);
    rig.prepare();
    auto& out = rig.runFor (4800, ProcessorRig::sine (0.5f));
    EXPECT_EQ (maxAbsDifference (out, rig.input, 1), 0.0f);
    EXPECT_EQ (rig.gainReduction (0), 0.0f);

    rig.set ("gate_A", -20.0f); // -38 dBFS: a -60 dBFS tone is gated away
    rig.runFor (48000, ProcessorRig::sine (0.001f));
    EXPECT_EQ (rig.gateGain (0), 0.0f);
    // The first rig.block samples of the buffer must be exactly zero: the closed gate silences
    // rather than merely attenuates.
    EXPECT_EQ (rig.buffer.getMagnitude (0, 0, rig.block), 0.0f);
}

TEST (SignalPath, CompOutZeroesTheMeterAtOnceWhileTheAudioFades)
{
    ProcessorRig rig;
    rig.set ("threshold_A", -40.0f);
    rig.prepare();
    rig.runFor (9600, ProcessorRig::sine (0.5f));
    ASSERT_GT (rig.gainReduction (0), 10.0f);

    rig.set ("comp_A", 0.0f);
    rig.set ("comp_B", 0.0f);
    // Both channels are switched out after prepare, so the change ramps, and 256 samples fall
    // inside that ramp.
    auto& out = rig.run (256, ProcessorRig::sine (0.5f));
    EXPECT_EQ (rig.gainReduction (0), 0.0f);
    EXPECT_GT (maxAbsDifference (out, rig.input, 1), 0.01f) << "still fading";
}

TEST (SignalPath, ExternalKeyWithoutSideChainGivesNoReductionButGates)
{
    ProcessorRig rig (Set::stereo(), Set::disabled());
    // External keying with no side-chain bus leaves the compressor nothing to key from, so it
    // reports no reduction.
    rig.set ("scExternal", 1.0f);
    rig.set ("threshold_A", -40.0f);
    rig.set ("ratio_A", 1.0f);
    rig.set ("gate_A", -20.0f);
    rig.prepare();
    auto& loud = rig.runFor (9600, ProcessorRig::sine (0.9f));
    EXPECT_EQ (rig.gainReduction (0), 0.0f);
    // The gate's opening step settles a few float steps below unity (about -6e-6 dB).
    EXPECT_LT (maxAbsDifference (loud, rig.input, 2), 1e-6f);

    // 0.001 is -60 dBFS, far under the gate's -38 dBFS threshold, so a fully closed gate shows its
    // detector still reads the main input.
    rig.runFor (48000, ProcessorRig::sine (0.001f));
    EXPECT_EQ (rig.gateGain (0), 0.0f) << "the gate still listens to the main input";
}

TEST (SignalPath, MonoSideChainKeysBothChannels)
{
    ProcessorRig rig (Set::stereo(), Set::mono());
    rig.set ("scExternal", 1.0f);
    rig.set ("link", 0.0f);
    // 0 dBu is -18 dBFS: the 0.01 programme (-40 dBFS) stays below it and the 0.5 key (-6 dBFS) is
    // 12 dB above.
    rig.set ("threshold_A", 0.0f);
    rig.set ("threshold_B", 0.0f);
    rig.prepare();
    // Quiet programme, loud key: both compressors react to the key alone.
    rig.runFor (9600, ProcessorRig::sine (0.01f), ProcessorRig::sine (0.5f));
    EXPECT_GT (rig.gainReduction (0), 5.0f);
    // With link off each channel has its own detector, so matching reductions show the single key
    // channel feeds both.
    EXPECT_NEAR (rig.gainReduction (0), rig.gainReduction (1), 1e-4f);
}

TEST (SignalPath, LinkedChannelsFollowEitherInputWithChannelASettings)
{
    ProcessorRig rig;
    rig.set ("threshold_A", 0.0f);
    // 20 dBu is +2 dBFS, above this -6 dBFS tone, so any reduction on B comes from A's threshold.
    rig.set ("threshold_B", 20.0f); // ignored while linked
    // gate_A is -48 dBFS and A's own input is silent, so only the linked detector hearing B can
    // hold A's gate open.
    rig.set ("gate_A", -30.0f);
    rig.prepare();
    rig.runFor (9600, ProcessorRig::onChannel (1, ProcessorRig::sine (0.5f)));
    EXPECT_GT (rig.gainReduction (0), 5.0f);
    EXPECT_FLOAT_EQ (rig.gainReduction (0), rig.gainReduction (1));
    EXPECT_NEAR (rig.gateGain (0), 1.0f, 1e-6f) << "B's signal holds A's gate open";
    EXPECT_NEAR (rig.gateGain (1), 1.0f, 1e-6f);
}

TEST (SignalPath, MonoLayoutProcessesChannelAOnly)
{
    // Mono main bus: only channel A is processed, and B's meter values stay at rest, 0 dB
    // reduction and unity gate gain.
    ProcessorRig rig (Set::mono(), Set::disabled());
    rig.set ("threshold_A", -40.0f);
    rig.prepare();
    rig.runFor (9600, ProcessorRig::sine (0.5f));
    EXPECT_GT (rig.gainReduction (0), 10.0f);
    EXPECT_EQ (rig.gainReduction (1), 0.0f);
    EXPECT_EQ (rig.gateGain (1), 1.0f);
    // The input peaks at -6 dBFS, so a peak under -8 dBFS shows at least 2 dB of reduction reaches
    // the audio, not only the meter.
    EXPECT_LT (peakDbfs (rig.buffer, 0), -8.0f);
}

TEST (SignalPath, EmptyBlockTouchesOnlyTheSideChainStatus)
{
    ProcessorRig rig (Set::stereo(), Set::stereo());
    rig.set ("threshold_A", -40.0f);
    rig.prepare();
    rig.runFor (4800, ProcessorRig::sine (0.5f), ProcessorRig::sine (0.1f));
    const auto gr = rig.gainReduction (0);
    const auto level = rig.processor.getMeterFeed().sidechainLevelDb.load();
    ASSERT_TRUE (rig.processor.getMeterFeed().sidechainPresent.load());

    // A zero-sample block leaves the reduction where it was, yet still counts for the side-chain
    // level's 3 dB fall and clears presence.
    rig.run (0, ProcessorRig::sine (0.5f));
    EXPECT_EQ (rig.gainReduction (0), gr);
    EXPECT_FLOAT_EQ (rig.processor.getMeterFeed().sidechainLevelDb.load(), level - 3.0f);
    EXPECT_FALSE (rig.processor.getMeterFeed().sidechainPresent.load());
}

TEST (SignalPath, SideChainLevelAndPresenceTimeline)
{
    ProcessorRig rig (Set::stereo(), Set::stereo(), 48000.0, 480);
    rig.prepare();
    EXPECT_FALSE (rig.processor.getMeterFeed().sidechainPresent.load()) << "a fresh instance has seen no key";

    const auto minus60 = [] (int, juce::int64) { return 0.001f; };
    rig.runFor (4800, ProcessorRig::silence(), minus60);
    EXPECT_NEAR (rig.processor.getMeterFeed().sidechainLevelDb.load(), -60.0f, 0.01f);
    EXPECT_TRUE (rig.processor.getMeterFeed().sidechainPresent.load());

    // The key stops: the level falls 3 dB a block, presence holds for two seconds.
    rig.run (480, ProcessorRig::silence(), ProcessorRig::silence());
    EXPECT_NEAR (rig.processor.getMeterFeed().sidechainLevelDb.load(), -63.0f, 0.01f);
    // Silence so far is 480 + 95040 = 95520 samples, 480 short of two seconds, so presence holds;
    // the next block reaches 96000 and clears it.
    rig.runFor (96000 - 960, ProcessorRig::silence(), ProcessorRig::silence());
    EXPECT_TRUE (rig.processor.getMeterFeed().sidechainPresent.load());
    rig.run (480, ProcessorRig::silence(), ProcessorRig::silence());
    EXPECT_FALSE (rig.processor.getMeterFeed().sidechainPresent.load());
    EXPECT_EQ (rig.processor.getMeterFeed().sidechainLevelDb.load(), -120.0f);

    const auto minus80 = [] (int, juce::int64) { return 0.0001f; };
    // A -80 dBFS key is metered at its level but does not by itself bring presence back.
    rig.runFor (4800, ProcessorRig::silence(), minus80);
    EXPECT_NEAR (rig.processor.getMeterFeed().sidechainLevelDb.load(), -80.0f, 0.01f);
    EXPECT_FALSE (rig.processor.getMeterFeed().sidechainPresent.load());
}

TEST (SignalPath, WithoutSideChainBusTheLevelRestsAtTheFloor)
{
    ProcessorRig rig (Set::stereo(), Set::disabled());
    rig.prepare();
    rig.runFor (48000, ProcessorRig::sine (0.5f));
    EXPECT_EQ (rig.processor.getMeterFeed().sidechainLevelDb.load(), -120.0f);
    EXPECT_FALSE (rig.processor.getMeterFeed().sidechainPresent.load());
}

TEST (SignalPath, BeforePrepareChangesApplyWithoutRamps)
{
    ProcessorRig rig;
    // Without prepare there is no fade to wait for, so a 64-sample block must already be the exact
    // input.
    rig.set ("power", 0.0f);
    auto& out = rig.run (64, ProcessorRig::sine (0.5f));
    EXPECT_EQ (maxAbsDifference (out, rig.input, 2), 0.0f);
}

TEST (SignalPath, PreparingAtAnotherRateRetimesEverything)
{
    // A host that moves a session to another rate prepares again; from then on the audio must be
    // exactly that of a processor prepared at the new rate from the start, timings included.
    const auto configure = [] (ProcessorRig& rig) {
        rig.set ("link", 0.0f);
        rig.set ("threshold_A", -20.0f);
        rig.set ("attack_A", 20.0f);
        rig.set ("release_A", 0.5f);
        rig.set ("gate_A", -30.0f);
    };
    // Loud and quiet halves of nine blocks, so the compressor and the gate both move.
    const ProcessorRig::Signal steps = [] (int, juce::int64 i) {
        // The period is 4608 samples: 2304 at 0.5 then 2304 at 0.002, each a 96-sample square.
        const auto level = i % 4608 < 2304 ? 0.5f : 0.002f;
        return i % 96 < 48 ? level : -level;
    };

    ProcessorRig moved, fresh (Set::stereo(), Set::disabled(), 96000.0);
    configure (moved);
    configure (fresh);
    moved.prepare();
    moved.runFor (4608, steps); // a whole period of the signal, so both rigs go on in step
    moved.processor.setRateAndBufferSizeDetails (96000.0, 512);
    moved.processor.prepareToPlay (96000.0, 512);
    fresh.prepare();

    for (int block = 0; block < 40; ++block)
    {
        const auto& a = moved.run (512, steps);
        const auto& b = fresh.run (512, steps);
        // 40 blocks are 20480 samples, over four periods of the signal; ASSERT stops at the first
        // block that differs and names it.
        ASSERT_EQ (maxAbsDifference (a, b, 2), 0.0f) << "block " << block;
    }
}
