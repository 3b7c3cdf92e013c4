/*
 * Wraps one VelmarTwinAudioProcessor for tests. The constructor fixes the bus layout and rate;
 * prepare() comes after any parameter setup, and then run or runFor feed generated signals block
 * by block. A running sample position gives each Signal absolute sample indices, so a waveform
 * continues unbroken across blocks, and input keeps a copy of each block as it went in.
 */
#pragma once

#include <functional>

#include "plugin/PluginProcessor.h"

// Drives a processor the way a host does: a negotiated layout, prepareToPlay, and blocks whose
// buffer holds the main channels followed by the side-chain channels.
class ProcessorRig
{
public:
    using Set = juce::AudioChannelSet;

    explicit ProcessorRig (Set main = Set::stereo(), Set sidechain = Set::disabled(), double rate = 48000.0,
                           int blockSize = 512)
        : sampleRate (rate), block (blockSize)
    {
        juce::AudioProcessor::BusesLayout layout;
        // The side-chain is the second input bus; the single output bus matches the main layout.
        layout.inputBuses = { main, sidechain };
        layout.outputBuses = { main };
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (rate, blockSize);
    }

    void prepare() { processor.prepareToPlay (sampleRate, block); }

    void set (const juce::String& id, float plain)
    {
        auto* p = processor.getParameterState().getParameter (id);
        jassert (p != nullptr);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    int mainChannels() const { return processor.getMainBusNumInputChannels(); }
    int totalChannels() const { return processor.getTotalNumInputChannels(); }

    // Fills `numSamples` of every main channel with main(channel, sampleIndex) and every
    // side-chain channel with key(channel, sampleIndex), processes, and returns the buffer.
    using Signal = std::function<float (int channel, juce::int64 sampleIndex)>;
    juce::AudioBuffer<float>& run (int numSamples, const Signal& main, const Signal& key = nullptr)
    {
        // Resizing keeps the existing allocation where it can; clear zeroes any channel whose
        // Signal is null, such as the side-chain when no key is given.
        buffer.setSize (totalChannels(), numSamples, false, false, true);
        buffer.clear();
        for (int ch = 0; ch < totalChannels(); ++ch)
        {
            const auto isMain = ch < mainChannels();
            const auto& signal = isMain ? main : key;
            if (signal)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample (ch, i, signal (isMain ? ch : ch - mainChannels(), position + i));
        }
        input.makeCopyOf (buffer);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        position += numSamples;
        return buffer;
    }

    // Runs whole blocks until `numSamples` have passed; returns the last block.
    juce::AudioBuffer<float>& runFor (juce::int64 numSamples, const Signal& main, const Signal& key = nullptr)
    {
        // Always runs at least one block and rounds up: with block 512 and numSamples 1000 it runs
        // two blocks, 1024 samples.
        for (juce::int64 done = 0; done + block < numSamples; done += block)
            run (block, main, key);
        return run (block, main, key);
    }

    float gainReduction (int channel) const
    {
        return processor.getMeterFeed().channels[(size_t) channel].gainReductionDb.load();
    }
    float gateGain (int channel) const { return processor.getMeterFeed().channels[(size_t) channel].gateGain.load(); }

    // rate defaults to 48000 whatever the rig runs at, so a rig at another rate must pass its own.
    static Signal sine (float amplitude, double hz = 1000.0, double rate = 48000.0)
    {
        return [=] (int, juce::int64 i) {
            return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / rate);
        };
    }
    static Signal silence()
    {
        return [] (int, juce::int64) { return 0.0f; };
    }
    static Signal onChannel (int wanted, Signal s)
    {
        return [=] (int ch, juce::int64 i) { return ch == wanted ? s (ch, i) : 0.0f; };
    }

    velmar::VelmarTwinAudioProcessor processor;
    double sampleRate;
    int block;
    juce::AudioBuffer<float> buffer, input;
    juce::int64 position = 0;
};

// The 1e-12 floor keeps silence finite at -240 dB instead of negative infinity.
inline float dbfs (float linear) { return 20.0f * std::log10 (std::max (linear, 1e-12f)); }
