// Minutes of audio through the processor offline, the way hosts actually call it: every layout
// it accepts, sample rates from 22.05 to 192 kHz, blocks of 1 to 4096 samples, every parameter
// automated at random, link and power flipped, the side-chain connected and disconnected.
// Nothing that leaves the plug-in may be NaN, infinite or denormal, the output may never rise
// above what the +20 dB make-up allows, and the audio thread may never allocate.
//
// VELMAR_SOAK_SECONDS sets the seconds of audio per layout and sample rate (default 10, about
// seven minutes in all); raise it for a long local soak.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "AllocationProbe.h"
#include "plugin/PluginProcessor.h"
#include "support/PresetTestSupport.h"

namespace
{
using Set = juce::AudioChannelSet;

double secondsPerRun()
{
    if (const char* text = std::getenv ("VELMAR_SOAK_SECONDS"))
        if (const auto seconds = std::atof (text); seconds > 0.0)
            return seconds;
    return 10.0;
}

constexpr int maxBlock = 4096;
// Make-up gain is at most +20 dB, and neither the gate nor the compressor ever adds gain.
constexpr float maxGain = 10.0f;

// Sizes hosts are known to use, odd ones and the extremes, mixed with random sizes.
constexpr int typicalBlocks[] = { 1, 2, 3, 7, 32, 64, 100, 128, 256, 441, 480, 512, 1000, 1024, 2048, 4095, 4096 };

// The programme changes every few hundred milliseconds between material that exercises
// different paths: loud noise, a full-scale square, hot peaks above 0 dBFS, silence, DC,
// decaying tails that end in tiny values, and subnormal input.
class Programme
{
public:
    explicit Programme (juce::int64 seed) : random (seed) {}

    void fill (float* out, int n, double sampleRate)
    {
        for (int i = 0; i < n; ++i)
        {
            if (--left <= 0)
                next (sampleRate);
            out[i] = sample();
        }
    }

private:
    float sample()
    {
        ++position;
        switch (kind)
        {
            case 0: return level * (random.nextFloat() * 2.0f - 1.0f);
            case 1: return (position / 50) % 2 == 0 ? level : -level;
            case 2: return 0.0f;
            case 3: return level;
            case 4: tail *= 0.999f; return (position % 2 == 0 ? tail : -tail);
            default: return (position % 3 == 0 ? -1.0f : 1.0f) * FLT_MIN * 0.25f * random.nextFloat();
        }
    }

    void next (double sampleRate)
    {
        kind = random.nextInt (6);
        level = std::pow (10.0f, (random.nextFloat() * 72.0f - 60.0f) / 20.0f); // -60 ... +12 dBFS
        tail = level;
        left = (int) (sampleRate * (0.05 + 0.4 * random.nextDouble()));
    }

    juce::Random random;
    int kind = 0, left = 0;
    juce::int64 position = 0;
    float level = 0.0f, tail = 0.0f;
};

struct Layout
{
    const char* name;
    Set main, sidechain;
};

class SoakRun
{
public:
    SoakRun (const Layout& l, juce::int64 seed)
        : layout (l), random (seed), mainInput (seed * 2 + 1), keyInput (seed * 2 + 2)
    {
        for (auto* p : processor.getParameters())
            params.push_back (dynamic_cast<juce::RangedAudioParameter*> (p));
    }

    // Plays `seconds` of audio at `rate`, as a host does after (re)starting playback. Returns the
    // first thing that went wrong, or nothing.
    juce::String play (double rate, double seconds)
    {
        // The side-chain starts plugged in and is unplugged and replugged every half second.
        setSidechain (layout.sidechain);
        prepare (rate);

        const auto total = (juce::int64) (rate * seconds);
        const auto toggleEvery = (juce::int64) (rate * 0.5);
        juce::int64 untilToggle = toggleEvery;

        for (juce::int64 done = 0; done < total;)
        {
            if (untilToggle <= 0 && ! layout.sidechain.isDisabled())
            {
                setSidechain (connected ? Set::disabled() : layout.sidechain);
                prepare (rate);
                untilToggle = toggleEvery;
            }

            automate();

            const auto n = (int) std::min<juce::int64> (total - done, nextBlockSize());
            if (auto problem = processBlock (n, rate); problem.isNotEmpty())
                return problem + " (" + layout.name + " at " + juce::String (rate) + " Hz, " + juce::String (n)
                    + "-sample block at sample " + juce::String (done) + ")";

            done += n;
            untilToggle -= n;
        }
        return {};
    }

private:
    void setSidechain (const Set& sidechain)
    {
        processor.releaseResources();
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses = { layout.main, sidechain };
        buses.outputBuses = { layout.main };
        const auto accepted = processor.setBusesLayout (buses);
        jassert (accepted);
        juce::ignoreUnused (accepted);
        connected = ! sidechain.isDisabled();
    }

    void prepare (double rate)
    {
        processor.setRateAndBufferSizeDetails (rate, maxBlock);
        processor.prepareToPlay (rate, maxBlock);
        buffer.setSize (processor.getTotalNumInputChannels(), maxBlock, false, true, false);
        input.setSize (processor.getMainBusNumInputChannels(), maxBlock, false, true, false);
    }

    int nextBlockSize()
    {
        return random.nextBool() ? typicalBlocks[random.nextInt ((int) std::size (typicalBlocks))]
                                 : 1 + random.nextInt (maxBlock);
    }

    // Between blocks, as a host applies its automation: a few parameters to random values,
    // and now and then link, power or the key source flipped outright.
    void automate()
    {
        for (int n = random.nextInt (4); --n >= 0;)
            params[(size_t) random.nextInt ((int) params.size())]->setValueNotifyingHost (random.nextFloat());

        if (random.nextInt (20) == 0)
            for (const auto* id : { velmar::ids::link, velmar::ids::power, velmar::ids::scExternal })
                if (random.nextBool())
                    if (auto* p = processor.getParameterState().getParameter (id))
                        p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.0f : 1.0f);
    }

    juce::String processBlock (int n, double rate)
    {
        const auto mainChannels = processor.getMainBusNumInputChannels();
        const auto channels = processor.getTotalNumInputChannels();
        for (int ch = 0; ch < channels; ++ch)
            (ch < mainChannels ? mainInput : keyInput).fill (buffer.getWritePointer (ch), n, rate);
        for (int ch = 0; ch < mainChannels; ++ch)
            input.copyFrom (ch, 0, buffer, ch, 0, n);

        // Some hosts hand over only the main channels while a side-chain bus is active.
        const auto delivered = connected && random.nextInt (10) == 0 ? mainChannels : channels;
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), delivered, n);

        long allocationsInBlock = 0;
        {
            velmar::testing::AllocationProbe probe;
            processor.processBlock (block, midi);
            allocationsInBlock = probe.count();
        }
        if (allocationsInBlock != 0)
            return juce::String ((juce::int64) allocationsInBlock) + " allocations in processBlock";

        for (int ch = 0; ch < mainChannels; ++ch)
        {
            const auto* in = input.getReadPointer (ch);
            const auto* out = buffer.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
            {
                const auto x = out[i];
                if (! std::isfinite (x))
                    return "channel " + juce::String (ch) + " sample " + juce::String (i) + " is " + juce::String (x);
                if (x != 0.0f && std::abs (x) < FLT_MIN)
                    return "channel " + juce::String (ch) + " sample " + juce::String (i) + " is denormal";
                // 1e-5 relative covers the rounding of the blend; subnormal inputs count as 0.
                const auto bound =
                    maxGain * std::abs (in[i] < FLT_MIN && in[i] > -FLT_MIN ? 0.0f : in[i]) * (1.0f + 1.0e-5f);
                if (std::abs (x) > bound)
                    return "channel " + juce::String (ch) + " sample " + juce::String (i) + " is " + juce::String (x, 9)
                        + " from an input of " + juce::String (in[i], 9);
            }
        }

        // The values published for the editor leave the plug-in too.
        for (const auto& f : processor.getMeterFeed().channels)
        {
            const auto gr = f.gainReductionDb.load();
            const auto gate = f.gateGain.load();
            if (! std::isfinite (gr) || gr < 0.0f || ! (gate >= 0.0f && gate <= 1.0f))
                return "meter feed reads " + juce::String (gr) + " dB reduction, gate gain " + juce::String (gate);
        }
        if (! std::isfinite (processor.getMeterFeed().sidechainLevelDb.load()))
            return "side-chain level reads " + juce::String (processor.getMeterFeed().sidechainLevelDb.load());
        return {};
    }

    Layout layout;
    juce::Random random;
    Programme mainInput, keyInput;
    velmar::VelmarTwinAudioProcessor processor;
    std::vector<juce::RangedAudioParameter*> params;
    juce::AudioBuffer<float> buffer, input;
    juce::MidiBuffer midi;
    bool connected = false;
};
} // namespace

TEST (Soak, EveryLayoutRateAndBlockSizeUnderRandomAutomationStaysCleanAndBounded)
{
    const velmar::test::ScopedConfigHome home;
    const Layout layouts[] = {
        { "mono", Set::mono(), Set::disabled() },           { "mono, mono key", Set::mono(), Set::mono() },
        { "mono, stereo key", Set::mono(), Set::stereo() }, { "stereo", Set::stereo(), Set::disabled() },
        { "stereo, mono key", Set::stereo(), Set::mono() }, { "stereo, stereo key", Set::stereo(), Set::stereo() },
    };
    const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const auto seconds = secondsPerRun();

    juce::int64 seed = 1;
    for (const auto& layout : layouts)
    {
        // One instance per layout that lives through every rate, as a track whose project is
        // reopened at another rate keeps its plug-in.
        SoakRun run (layout, seed++);
        for (const auto rate : rates)
        {
            const auto problem = run.play (rate, seconds);
            ASSERT_EQ (problem, "");
        }
    }
}
