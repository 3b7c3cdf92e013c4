#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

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
// Samples that are not finite (NaN, infinity) are counted, not measured: every level is taken over
// the finite samples, so one NaN does not turn a whole file's RMS into silence.
class LevelReport
{
public:
    // With `keepHistory`, every window's levels are kept for a picture of the render over time.
    LevelReport (int numChannels, double sampleRate, bool keepHistory = false);

    // `input` and `output` are time-aligned: sample i of each belongs to the same moment.
    void add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples);

    // One channel's figures, as the table and the JSON report show them. Levels in dBFS, silence
    // as -infinity; the reduction and the gated share are empty without windows to measure.
    struct Summary
    {
        double peakIn, peakOut, rmsIn, rmsOut;
        std::optional<double> reductionMax, reductionAverage;
        std::optional<double> gatedShare; // 0 to 1
        juce::int64 nonFiniteIn, nonFiniteOut; // samples left out of the levels above
    };

    int getNumChannels() const { return (int) channels.size(); }
    Summary summary (int channel) const;

    // The table printed after a render.
    juce::String toText() const;

    // Each 10 ms window of one channel, in order, when kept.
    struct Window
    {
        float inDb, outDb; // RMS levels in dBFS; silence is -200
        bool signal, gated; // the input above the floor; the output more than 40 dB below it
        bool nonFinite; // a sample of the input or the output in it is NaN or infinite
    };
    const std::vector<Window>& history (int channel) const { return channels[(size_t) channel].windows; }
    double getWindowSeconds() const;

    // Frees the history once its picture is drawn: a batch keeps every file's figures, and
    // only those, until it ends.
    void dropHistory();

    // One line per channel that peaks above full scale, for an integer output (`fixedPoint`),
    // where those samples clip; a float file keeps them.
    juce::StringArray clipWarnings (bool fixedPoint) const;

    // One line per channel whose output holds samples that are not finite, for an integer output
    // (`fixedPoint`), which has no code for them.
    juce::StringArray nonFiniteWarnings (bool fixedPoint) const;

    float getOutputPeak (int channel) const;

private:
    struct Channel
    {
        float peakIn = 0.0f, peakOut = 0.0f;
        double sumSquaresIn = 0.0, sumSquaresOut = 0.0;
        juce::int64 nonFiniteIn = 0, nonFiniteOut = 0, nonFiniteOutNaN = 0;
        bool windowNonFinite = false;
        double windowIn = 0.0, windowOut = 0.0;
        juce::int64 signalWindows = 0, gatedWindows = 0, measuredWindows = 0;
        double deepestReduction = 0.0, sumReduction = 0.0;
        std::vector<Window> windows;
    };

    void closeWindow (Channel&);

    std::vector<Channel> channels;
    int windowLength;
    double rate;
    bool keepHistory;
    int windowFill = 0;
    juce::int64 totalSamples = 0;
};
} // namespace velmar::render
