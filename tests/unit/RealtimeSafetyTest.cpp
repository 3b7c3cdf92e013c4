// processBlock must never allocate, and must never let NaN, infinity or denormals out, whatever
// the host's layout, block sizes and automation.

#include <gtest/gtest.h>

#include "AllocationProbe.h"
#include "ProcessorRig.h"

using velmar::testing::AllocationProbe;

TEST (RealtimeSafety, ProcessBlockNeverAllocatesInAnyAcceptedLayout)
{
    using Set = juce::AudioChannelSet;
    // Every pairing of a mono or stereo main bus with no, a mono or a stereo side-chain is
    // exercised.
    const std::pair<Set, Set> layouts[] = {
        { Set::mono(), Set::disabled() },   { Set::mono(), Set::mono() },   { Set::mono(), Set::stereo() },
        { Set::stereo(), Set::disabled() }, { Set::stereo(), Set::mono() }, { Set::stereo(), Set::stereo() },
    };

    for (const auto& [main, key] : layouts)
    {
        ProcessorRig rig (main, key);
        // The external side-chain is on and both gates are at -30 dB before prepare(), so the key
        // path and the gates have work to do.
        rig.set ("scExternal", 1.0f);
        rig.set ("gate_A", -30.0f);
        rig.set ("gate_B", -30.0f);
        rig.prepare();

        juce::AudioBuffer<float> buffer (rig.totalChannels(), 4096);
        // The fixed seed gives the same ±0.5 noise on every run.
        juce::Random random (1);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        juce::MidiBuffer midi;

        // Views over the full buffer are made up front: building one is the test's allocation.
        juce::OwnedArray<juce::AudioBuffer<float>> views;
        // Each view wraps the same channel pointers without copying, so later views process what
        // earlier ones left. The sizes cover a single sample, an odd size, a typical block, the
        // whole buffer and an empty block.
        for (int blockSize : { 1, 17, 512, 4096, 0 })
            views.add (
                new juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), blockSize));

        const auto processAll = [&] {
            // Only allocations made while the probe lives are counted, which is why the views are
            // built before it.
            AllocationProbe probe;
            for (auto* view : views)
                rig.processor.processBlock (*view, midi);
            return probe.count();
        };

        const auto what = main.getDescription() + " with " + key.getDescription() + " side-chain";
        EXPECT_EQ (processAll(), 0) << what;
        // Switch changes start the ramps and change the routing.
        rig.set ("power", 0.0f);
        rig.set ("link", 0.0f);
        rig.set ("scExternal", 0.0f);
        rig.set ("comp_B", 0.0f);
        EXPECT_EQ (processAll(), 0) << what << ", after switching";
    }
}

TEST (RealtimeSafety, RandomAutomationNeverProducesNanInfinityOrDenormals)
{
    ProcessorRig rig (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), 44100.0, 1024);
    rig.prepare();
    juce::Random random (42);
    auto& params = rig.processor.getParameters();

    // The signal captures the same Random as the automation, so with seed 42 the run repeats
    // exactly. Each 4410-sample phase, 0.1 s at 44100 Hz, steps through noise, a tiny constant,
    // silence and a small constant.
    const ProcessorRig::Signal programme = [&random] (int, juce::int64 i) {
        // Bursts, silence and tiny tails, which is where denormals come from.
        const auto phase = (i / 4410) % 4;
        return phase == 0 ? random.nextFloat() * 2.0f - 1.0f : phase == 1 ? 1e-30f : phase == 2 ? 0.0f : 1e-6f;
    };

    for (int blockIndex = 0; blockIndex < 600; ++blockIndex)
    {
        for (int n = 0; n < 3; ++n)
            params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());

        // Block lengths range from 1 to 1024, and main and side-chain get the same programme.
        auto& out = rig.run (1 + random.nextInt (1024), programme, programme);
        // Only channels 0 and 1, the main output, are checked; the buffer's side-chain channels
        // follow them.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const auto x = out.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (x)) << "block " << blockIndex;
                // Any non-zero value below the smallest normal float counts as a denormal; the
                // 20.0 ceiling is about +26 dB.
                ASSERT_TRUE (x == 0.0f || std::abs (x) >= std::numeric_limits<float>::min())
                    << "denormal at block " << blockIndex;
                ASSERT_LE (std::abs (x), 20.0f);
            }
    }
}
