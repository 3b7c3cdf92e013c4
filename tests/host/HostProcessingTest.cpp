// Audio through the built bundle, as a DAW renders it: the compressor and the gate must act.

#include "HostFixture.h"

namespace
{
// Plain values reach the plug-in as a host's typed text does: the plug-in converts with its own range.
void setPlain (juce::AudioProcessorParameter& p, float plain)
{
    p.setValue (p.getValueForText (juce::String (plain)));
}

float peakOf (const juce::AudioBuffer<float>& b, int channel) { return b.getMagnitude (channel, 0, b.getNumSamples()); }
} // namespace

class HostedProcessingTest : public HostedPluginTest
{
protected:
    // Runs `seconds` of a 1 kHz tone at `amplitude` on both channels and returns the last block.
    const juce::AudioBuffer<float>& runTone (float amplitude, double seconds)
    {
        plugin->prepareToPlay (sampleRate, blockSize);
        buffer.setSize (plugin->getTotalNumInputChannels(), blockSize);
        velmar::hosttest::runTone (*plugin, buffer, amplitude, seconds, sampleRate);
        return buffer;
    }

    juce::AudioBuffer<float> buffer;
};

TEST_F (HostedProcessingTest, LoudToneIsCompressed)
{
    setPlain (param ("threshold_A"), -40.0f); // -58 dBFS, 4:1 by default, linked by default
    const auto& out = runTone (0.5f, 1.0);
    // A -6 dBFS tone 52 dB over the threshold at 4:1 comes out about 39 dB quieter.
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto reductionDb = -20.0f * std::log10 (peakOf (out, ch) / 0.5f);
        EXPECT_GT (reductionDb, 30.0f) << "channel " << ch;
        EXPECT_LT (reductionDb, 45.0f) << "channel " << ch;
    }
}

TEST_F (HostedProcessingTest, QuietToneIsGatedToSilence)
{
    setPlain (param ("gate_A"), -20.0f); // -38 dBFS
    const auto& out = runTone (0.001f, 0.5); // -60 dBFS: below the gate, above the closing time
    EXPECT_EQ (peakOf (out, 0), 0.0f);
    EXPECT_EQ (peakOf (out, 1), 0.0f);
}

TEST_F (HostedProcessingTest, PowerOffPassesTheDryInput)
{
    setPlain (param ("threshold_A"), -40.0f);
    param ("power").setValue (0.0f);
    const auto& out = runTone (0.5f, 0.1);
    EXPECT_NEAR (peakOf (out, 0), 0.5f, 1e-3f);
}
