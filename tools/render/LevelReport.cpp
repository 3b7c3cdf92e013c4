#include "LevelReport.h"

namespace velmar::render
{
namespace
{
constexpr double windowSeconds = 0.010;
constexpr double signalFloorDb = -80.0;
constexpr double gatedDepthDb = 40.0;
constexpr double silenceDb = -200.0;

double toDb (double meanSquare)
{
    return meanSquare > 0.0 ? 10.0 * std::log10 (meanSquare) : silenceDb;
}

juce::String dbText (double db)
{
    if (db <= -150.0)
        return "-inf";
    return juce::String (db, 1);
}

juce::String column (const juce::String& text, int width)
{
    return text.paddedLeft (' ', width);
}
} // namespace

LevelReport::LevelReport (int numChannels, double sampleRate)
    : channels ((size_t) numChannels),
      windowLength (juce::jmax (1, juce::roundToInt (sampleRate * windowSeconds)))
{
}

void LevelReport::add (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        for (size_t c = 0; c < channels.size(); ++c)
        {
            auto& ch = channels[c];
            const auto in = input.getSample ((int) c, i);
            const auto out = output.getSample ((int) c, i);

            ch.peakIn = juce::jmax (ch.peakIn, std::abs (in));
            ch.peakOut = juce::jmax (ch.peakOut, std::abs (out));
            ch.windowIn += (double) in * in;
            ch.windowOut += (double) out * out;
        }

        if (++windowFill == windowLength)
        {
            for (auto& ch : channels)
                closeWindow (ch);
            windowFill = 0;
        }
    }

    totalSamples += numSamples;
}

void LevelReport::closeWindow (Channel& ch)
{
    ch.sumSquaresIn += ch.windowIn;
    ch.sumSquaresOut += ch.windowOut;

    const auto inDb = toDb (ch.windowIn / windowLength);
    const auto outDb = toDb (ch.windowOut / windowLength);
    ch.windowIn = ch.windowOut = 0.0;

    if (inDb <= signalFloorDb)
        return;

    ++ch.signalWindows;

    if (outDb < inDb - gatedDepthDb)
    {
        ++ch.gatedWindows;
        return;
    }

    const auto reduction = inDb - outDb;
    ch.deepestReduction = ch.measuredWindows == 0 ? reduction : juce::jmax (ch.deepestReduction, reduction);
    ch.sumReduction += reduction;
    ++ch.measuredWindows;
}

float LevelReport::getOutputPeak (int channel) const
{
    return channels[(size_t) channel].peakOut;
}

juce::String LevelReport::toText() const
{
    juce::String text;
    text << "channel  peak in  peak out   RMS in  RMS out   GR max   GR avg   gated\n";

    for (size_t c = 0; c < channels.size(); ++c)
    {
        const auto& ch = channels[c];

        // A trailing partial window still counts towards the overall RMS.
        const auto n = juce::jmax ((juce::int64) 1, totalSamples);
        const auto rmsIn = toDb ((ch.sumSquaresIn + ch.windowIn) / (double) n);
        const auto rmsOut = toDb ((ch.sumSquaresOut + ch.windowOut) / (double) n);

        const auto hasMeasure = ch.measuredWindows > 0;
        const auto gated = ch.signalWindows > 0
                               ? juce::String (100.0 * (double) ch.gatedWindows / (double) ch.signalWindows, 1) + "%"
                               : juce::String ("-");

        text << column (c == 0 ? "A" : "B", 7)
             << column (dbText (juce::Decibels::gainToDecibels ((double) ch.peakIn, silenceDb)), 9)
             << column (dbText (juce::Decibels::gainToDecibels ((double) ch.peakOut, silenceDb)), 10)
             << column (dbText (rmsIn), 9)
             << column (dbText (rmsOut), 9)
             << column (hasMeasure ? juce::String (ch.deepestReduction, 1) : juce::String ("-"), 9)
             << column (hasMeasure ? juce::String (ch.sumReduction / (double) ch.measuredWindows, 1) : juce::String ("-"), 9)
             << column (gated, 8) << "\n";
    }

    text << "levels in dBFS. Measured from the audio in 10 ms windows with signal (input above -80 dBFS):\n"
            "GR = input minus output level in dB over the windows that are not gated (output gain counts\n"
            "too); gated = share of the windows in which the output is more than 40 dB below the input.\n";

    return text;
}

juce::StringArray LevelReport::clipWarnings (bool fixedPoint) const
{
    juce::StringArray warnings;
    if (fixedPoint)
        for (size_t c = 0; c < channels.size(); ++c)
            if (channels[c].peakOut > 1.0f)
                warnings.add ("channel " + juce::String (c == 0 ? "A" : "B") + " peaks at "
                              + dbText (juce::Decibels::gainToDecibels ((double) channels[c].peakOut)).trim()
                              + " dBFS and clips in the integer output file");
    return warnings;
}
} // namespace velmar::render
