/*
 * Accumulates per-channel level figures from time-aligned input and output buffers and turns them
 * into a table and warnings. add() walks the samples in time order across all channels, folding
 * each finite sample into the peaks and the open window's sum of squares. Every windowLength
 * samples, closeWindow() moves each channel's window sums into its running totals and classifies
 * the window as silent, gated or measured. summary() derives dB figures from those totals, and
 * toText(), clipWarnings() and nonFiniteWarnings() format them. The window fill counter is shared,
 * so every channel's windows close on the same sample.
 */
#include "LevelReport.h"

#include <cmath>
#include <limits>

namespace velmar::render
{
namespace
{
// Ten milliseconds; at 48 kHz the constructor makes this a 480-sample window.
constexpr double windowSeconds = 0.010;
constexpr double signalFloorDb = -80.0;
constexpr double gatedDepthDb = 40.0;
// Stands in for the level of zero energy: toDb returns it, and summary() turns anything at or
// below it into -infinity.
constexpr double silenceDb = -200.0;

// Mean square is power, hence 10·log10: a mean square of 0.01 gives -20 dB; zero gives silenceDb.
double toDb (double meanSquare) { return meanSquare > 0.0 ? 10.0 * std::log10 (meanSquare) : silenceDb; }

juce::String dbText (double db)
{
    // The -150 threshold catches both silenceDb and the -infinity that summary() reports for
    // silence.
    if (db <= -150.0 || std::isinf (db))
        return "-inf";
    return juce::String (db, 1);
}

juce::String column (const juce::String& text, int width) { return text.paddedLeft (' ', width); }

// Only index 0 is "A"; any other index prints "B".
juce::String channelName (size_t c) { return c == 0 ? "A" : "B"; }
juce::String channelName (int c) { return channelName ((size_t) c); }

juce::String samplesText (juce::int64 count) { return juce::String (count) + (count == 1 ? " sample" : " samples"); }
} // namespace

// The window length is rounded to whole samples and never below one, so a very low sample rate
// still gets a one-sample window.
LevelReport::LevelReport (int numChannels, double sampleRate, bool keep)
    : channels ((size_t) numChannels), windowLength (juce::jmax (1, juce::roundToInt (sampleRate * windowSeconds))),
      rate (sampleRate), keepHistory (keep)
{}

// Swapping with an empty vector releases the capacity, which clear() would keep; windows closed
// afterwards are not recorded.
void LevelReport::dropHistory()
{
    for (auto& ch : channels)
        std::vector<Window>().swap (ch.windows);
    keepHistory = false;
}

// Derived from the rounded sample count, so it matches the windows actually measured rather than
// exactly 10 ms.
double LevelReport::getWindowSeconds() const { return windowLength / rate; }

void LevelReport::add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples)
{
    // Samples outer and channels inner, so all channels reach the window boundary together. Both
    // buffers must hold at least numSamples samples and as many channels as the report.
    for (int i = 0; i < numSamples; ++i)
    {
        for (size_t c = 0; c < channels.size(); ++c)
        {
            auto& ch = channels[c];
            const auto in = input.getSample ((int) c, i);
            const auto out = output.getSample ((int) c, i);

            // A non-finite sample is counted but touches neither the peak nor the window's sum,
            // and the window is flagged for the history.
            if (std::isfinite (in))
            {
                ch.peakIn = juce::jmax (ch.peakIn, std::abs (in));
                ch.windowIn += (double) in * in;
            }
            else
            {
                ++ch.nonFiniteIn;
                ch.windowNonFinite = true;
            }

            if (std::isfinite (out))
            {
                ch.peakOut = juce::jmax (ch.peakOut, std::abs (out));
                ch.windowOut += (double) out * out;
            }
            else
            {
                ++ch.nonFiniteOut;
                // NaN is counted apart from infinities because nonFiniteWarnings() reports the two
                // separately.
                ch.nonFiniteOutNaN += std::isnan (out) ? 1 : 0;
                ch.windowNonFinite = true;
            }
        }

        // windowFill carries over between add() calls, so a window may span buffer boundaries; a
        // trailing partial window is never closed here and stays in windowIn/windowOut.
        if (++windowFill == windowLength)
        {
            for (auto& ch : channels)
                closeWindow (ch);
            windowFill = 0;
        }
    }

    // Counts every sample, finite or not; summary() subtracts the non-finite ones.
    totalSamples += numSamples;
}

void LevelReport::closeWindow (Channel& ch)
{
    ch.sumSquaresIn += ch.windowIn;
    ch.sumSquaresOut += ch.windowOut;

    // The divisor is the full window length: a window summing to 4.8 over 480 samples has mean
    // square 0.01, so -20 dB.
    const auto inDb = toDb (ch.windowIn / windowLength);
    const auto outDb = toDb (ch.windowOut / windowLength);
    ch.windowIn = ch.windowOut = 0.0;

    const auto signal = inDb > signalFloorDb;
    // Example: input at -20 dB with output at -65 dB lies 45 dB below and is gated; output at -50
    // dB is measured as 30 dB of reduction.
    const auto gated = signal && outDb < inDb - gatedDepthDb;
    // Recorded before the early returns, so silent and gated windows appear in the history too.
    if (keepHistory)
        ch.windows.push_back ({ (float) inDb, (float) outDb, signal, gated, ch.windowNonFinite });
    ch.windowNonFinite = false;

    if (! signal)
        return;

    ++ch.signalWindows;

    if (gated)
    {
        ++ch.gatedWindows;
        // Gated windows stay out of the reduction figures so that a closed gate does not dominate
        // the maximum and the average.
        return;
    }

    const auto reduction = inDb - outDb;
    // The first measured window seeds the maximum, so negative reductions from make-up gain
    // survive: windows all at -6 dB give -6, not the initial 0.
    ch.deepestReduction = ch.measuredWindows == 0 ? reduction : juce::jmax (ch.deepestReduction, reduction);
    ch.sumReduction += reduction;
    ++ch.measuredWindows;
}

float LevelReport::getOutputPeak (int channel) const { return channels[(size_t) channel].peakOut; }

LevelReport::Summary LevelReport::summary (int channel) const
{
    const auto& ch = channels[(size_t) channel];

    // A trailing partial window still counts towards the overall RMS; the samples that are not
    // finite do not.
    const auto finite = [this] (juce::int64 left) {
        // Floored at one so that an empty report divides by one, not zero. With 1000 samples of
        // which 10 are NaN, the divisor is 990.
        return (double) juce::jmax ((juce::int64) 1, totalSamples - left);
    };
    const auto level = [] (double db) { return db <= silenceDb ? -std::numeric_limits<double>::infinity() : db; };

    // The aggregate follows Summary's member order; the three optionals start empty and are filled
    // below only when there are windows to measure.
    Summary s { level (juce::Decibels::gainToDecibels ((double) ch.peakIn, silenceDb)),
                level (juce::Decibels::gainToDecibels ((double) ch.peakOut, silenceDb)),
                level (toDb ((ch.sumSquaresIn + ch.windowIn) / finite (ch.nonFiniteIn))),
                level (toDb ((ch.sumSquaresOut + ch.windowOut) / finite (ch.nonFiniteOut))),
                {},
                {},
                {},
                ch.nonFiniteIn,
                ch.nonFiniteOut };

    if (ch.measuredWindows > 0)
    {
        s.reductionMax = ch.deepestReduction;
        s.reductionAverage = ch.sumReduction / (double) ch.measuredWindows;
    }
    if (ch.signalWindows > 0)
        s.gatedShare = (double) ch.gatedWindows / (double) ch.signalWindows;
    return s;
}

juce::String LevelReport::toText() const
{
    juce::String text;
    text << "channel  peak in  peak out   RMS in  RMS out   GR max   GR avg   gated\n";

    const auto decibels = [] (std::optional<double> db) { return db ? juce::String (*db, 1) : juce::String ("-"); };

    for (int c = 0; c < getNumChannels(); ++c)
    {
        const auto s = summary (c);
        text << column (c == 0 ? "A" : "B", 7) << column (dbText (s.peakIn), 9) << column (dbText (s.peakOut), 10)
             << column (dbText (s.rmsIn), 9) << column (dbText (s.rmsOut), 9) << column (decibels (s.reductionMax), 9)
             << column (decibels (s.reductionAverage), 9)
             << column (s.gatedShare ? juce::String (100.0 * *s.gatedShare, 1) + "%" : juce::String ("-"), 8) << "\n";
    }

    // These figures are written out by hand and must follow windowSeconds, signalFloorDb and
    // gatedDepthDb.
    text << "levels in dBFS. Measured from the audio in 10 ms windows with signal (input above -80 dBFS):\n"
            "GR = input minus output level in dB over the windows that are not gated (output gain counts\n"
            "too); gated = share of the windows in which the output is more than 40 dB below the input.\n";

    for (int c = 0; c < getNumChannels(); ++c)
    {
        const auto s = summary (c);
        juce::StringArray where;
        if (s.nonFiniteIn > 0)
            where.add (samplesText (s.nonFiniteIn) + " of the input");
        if (s.nonFiniteOut > 0)
            where.add (samplesText (s.nonFiniteOut) + " of the output");
        if (! where.isEmpty())
            text << "channel " << channelName (c) << ": " << where.joinIntoString (" and ")
                 << (s.nonFiniteIn + s.nonFiniteOut == 1 ? " is" : " are")
                 << " not finite (NaN or infinity), left out of the levels.\n";
    }

    return text;
}

juce::StringArray LevelReport::clipWarnings (bool fixedPoint) const
{
    juce::StringArray warnings;
    // Only integer output can clip: a linear peak of 1.5 exceeds 1.0 and is reported as 3.5 dBFS.
    if (fixedPoint)
        for (size_t c = 0; c < channels.size(); ++c)
            if (channels[c].peakOut > 1.0f)
                warnings.add ("channel " + channelName (c) + " peaks at "
                              + dbText (juce::Decibels::gainToDecibels ((double) channels[c].peakOut)).trim()
                              + " dBFS and clips in the integer output file");
    return warnings;
}

juce::StringArray LevelReport::nonFiniteWarnings (bool fixedPoint) const
{
    juce::StringArray warnings;
    if (! fixedPoint)
        return warnings;

    for (size_t c = 0; c < channels.size(); ++c)
    {
        const auto& ch = channels[c];
        if (ch.nonFiniteOut == 0)
            continue;

        juce::StringArray written;
        if (ch.nonFiniteOutNaN > 0)
            written.add (juce::String (ch.nonFiniteOutNaN) + " NaN written as 0");
        // Infinities are what is left after the NaNs: 5 non-finite with 2 NaN reports 2 written as
        // 0 and 3 written as full scale.
        if (ch.nonFiniteOut > ch.nonFiniteOutNaN)
            written.add (juce::String (ch.nonFiniteOut - ch.nonFiniteOutNaN) + " infinite written as full scale");
        warnings.add ("channel " + channelName (c) + ": " + samplesText (ch.nonFiniteOut) + " of the output "
                      + (ch.nonFiniteOut == 1 ? "is" : "are")
                      + " not finite, which an integer file has no code for: " + written.joinIntoString (", "));
    }
    return warnings;
}
} // namespace velmar::render
