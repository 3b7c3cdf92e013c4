// Cost of processBlock at 48 kHz, 512-sample stereo blocks, in nanoseconds per sample per
// channel. A plain copy of the same buffers runs in the same process, so the figures read as
// ratios against it rather than as absolute times of one machine.

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "plugin/PluginProcessor.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int channels = 2;

using Set = juce::AudioChannelSet;

struct Scenario
{
    Set sidechain;
    std::vector<std::pair<const char*, float>> settings;
    float level; // programme amplitude
    int hitPeriod = 12000; // samples from one hit to the next
};

struct Bench
{
    explicit Bench (const Scenario& s)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = { Set::stereo(), s.sidechain };
        layout.outputBuses = { Set::stereo() };
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        for (const auto& [id, plain] : s.settings)
        {
            auto* p = processor.getParameterState().getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
        }
        processor.prepareToPlay (sampleRate, blockSize);

        // Ten seconds of decaying hits over a noise floor, so every stage has work to do.
        source.setSize (processor.getTotalNumInputChannels(), (int) sampleRate * 10);
        juce::Random random (3);
        for (int i = 0; i < source.getNumSamples(); ++i)
        {
            const auto envelope = std::exp (-(float) (i % s.hitPeriod) / 1500.0f);
            for (int ch = 0; ch < source.getNumChannels(); ++ch)
                source.setSample (ch, i, s.level * ((random.nextFloat() - 0.5f) * (envelope + 0.001f)));
        }
        work.setSize (source.getNumChannels(), blockSize);
    }

    const juce::AudioBuffer<float>& nextBlock()
    {
        for (int ch = 0; ch < source.getNumChannels(); ++ch)
            work.copyFrom (ch, 0, source, ch, position, blockSize);
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
        return work;
    }

    velmar::VelmarTwinAudioProcessor processor;
    juce::AudioBuffer<float> source, work;
    juce::MidiBuffer midi;
    int position = 0;
};

void reportPerSampleChannel (benchmark::State& state)
{
    state.counters["ns/sample/ch"] =
        benchmark::Counter ((double) blockSize * channels * 1e-9,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void run (benchmark::State& state, const Scenario& scenario)
{
    Bench bench (scenario);
    for (auto _ : state)
    {
        bench.nextBlock();
        bench.processor.processBlock (bench.work, bench.midi);
        benchmark::DoNotOptimize (bench.work.getReadPointer (0));
    }
    reportPerSampleChannel (state);
}

void copyBaseline (benchmark::State& state)
{
    Bench bench ({ Set::disabled(), {}, 1.0f });
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (bench.nextBlock().getReadPointer (0));
        benchmark::ClobberMemory();
    }
    reportPerSampleChannel (state);
}

void unlinkedPeakWithGates (benchmark::State& state)
{
    // Both gates enabled and deciding every sample, with thresholds under the programme's noise
    // floor so they stay open; the closing ramp has a case of its own below.
    run (state,
         { Set::disabled(),
           { { "link", 0.0f },
             { "threshold_A", -20.0f },
             { "threshold_B", -20.0f },
             { "gate_A", -60.0f },
             { "gate_B", -60.0f } },
           1.0f });
}

void linkedRms (benchmark::State& state)
{
    run (state, { Set::disabled(), { { "link", 1.0f }, { "peak_A", 0.0f }, { "threshold_A", -20.0f } }, 1.0f });
}

void gateClosing (benchmark::State& state)
{
    // A hit every 2.5 s reopens the gates, whose 2 s rate then keeps them in the closing ramp for
    // most of the run (the thresholds sit above the noise floor).
    run (state,
         { Set::disabled(),
           { { "link", 0.0f },
             { "gate_A", -30.0f },
             { "gate_B", -30.0f },
             { "gateRate_A", 2.0f },
             { "gateRate_B", 2.0f } },
           1.0f,
           120000 });
}

void externalStereoSidechain (benchmark::State& state)
{
    run (state,
         { Set::stereo(),
           { { "link", 0.0f },
             { "scExternal", 1.0f },
             { "threshold_A", -20.0f },
             { "threshold_B", -20.0f },
             { "gate_A", -60.0f },
             { "gate_B", -60.0f } },
           1.0f });
}
} // namespace

BENCHMARK (copyBaseline);
BENCHMARK (unlinkedPeakWithGates);
BENCHMARK (linkedRms);
BENCHMARK (gateClosing);
BENCHMARK (externalStereoSidechain);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
