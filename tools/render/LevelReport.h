#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velmar::render
{
// What the rendered audio shows, per channel (A is the first channel, B the second), measured
// from the samples alone, never from the plug-in's meters:
// - peak and RMS of input and output, in dBFS;
// - gain reduction: in short windows (10 ms) the input's RMS level minus the output's, in dB,
//   deepest and average over the windows that carry signal and are not gated. It includes any
//   output gain, so make-up gain shows as negative reduction;
// - gate activity: the share of windows with signal in which the output lies more than 40 dB
//   below the input.
// A window carries signal when the input's RMS is above -80 dBFS.
class LevelReport
{
public:
    LevelReport (int numChannels, double sampleRate);

    // `input` and `output` are time-aligned: sample i of each belongs to the same moment.
    void add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples);

    // The table printed after a render.
    juce::String toText() const;

    // One line per channel that peaks above full scale, for an integer output (`fixedPoint`),
    // where those samples clip; a float file keeps them.
    juce::StringArray clipWarnings (bool fixedPoint) const;

    float getOutputPeak (int channel) const;

private:
    struct Channel
    {
        float peakIn = 0.0f, peakOut = 0.0f;
        double sumSquaresIn = 0.0, sumSquaresOut = 0.0;
        double windowIn = 0.0, windowOut = 0.0;
        juce::int64 signalWindows = 0, gatedWindows = 0, measuredWindows = 0;
        double deepestReduction = 0.0, sumReduction = 0.0;
    };

    void closeWindow (Channel&);

    std::vector<Channel> channels;
    int windowLength;
    int windowFill = 0;
    juce::int64 totalSamples = 0;
};
} // namespace velmar::render
