#include "LevelPlot.h"

#include "editor/Palette.h"

#include <cmath>

namespace velmar::render
{
namespace
{
constexpr int width = 1200;
constexpr int levelHeight = 190, stripGap = 14, reductionHeight = 80, channelGap = 34;
constexpr int left = 64, right = 24, top = 40, bottom = 40;
constexpr float floorDb = -80.0f;

// The level axis stops here even when a float file holds far louder samples (a stray 1e30 would
// otherwise stretch it to +600 dB and crowd its labels into one another); what lies above is
// marked along the top edge instead. The gain reduction's axis stops at its own limit likewise.
constexpr float highestCeilingDb = 24.0f, deepestReductionScale = 96.0f;

// The panel's amber lamp: the gate must not read as the output level, which has the accent.
const juce::Colour gateColour { 0xffe0a030 };

// Samples that are NaN or infinite: an event to see at a glance, in no colour the levels use.
const juce::Colour nonFiniteColour { 0xffe04848 };

// What one pixel column of the picture shows: the loudest window in it, the deepest reduction
// (apart, where the gate held the output down: it can be far deeper than the compressor's and
// must not set the strip's scale) and the share of windows with signal in which the gate did.
struct Column
{
    float inDb = -200.0f, outDb = -200.0f, reduction = 0.0f, gatedReduction = 0.0f, gated = 0.0f;
    bool nonFinite = false;
};

std::vector<Column> columnsOf (const std::vector<LevelReport::Window>& windows, int count)
{
    std::vector<Column> columns ((size_t) count);
    if (windows.empty())
        return columns;

    for (int x = 0; x < count; ++x)
    {
        const auto begin = (size_t) ((double) x * (double) windows.size() / count);
        const auto end = juce::jmax (begin + 1, (size_t) ((double) (x + 1) * (double) windows.size() / count));
        auto& column = columns[(size_t) x];
        int signal = 0, gated = 0;
        for (auto i = begin; i < end && i < windows.size(); ++i)
        {
            const auto& w = windows[i];
            column.inDb = juce::jmax (column.inDb, w.inDb);
            column.outDb = juce::jmax (column.outDb, w.outDb);
            column.nonFinite = column.nonFinite || w.nonFinite;
            signal += w.signal ? 1 : 0;
            gated += w.gated ? 1 : 0;
            if (w.signal && ! w.gated)
                column.reduction = juce::jmax (column.reduction, w.inDb - w.outDb);
            if (w.signal && w.gated)
                column.gatedReduction = juce::jmax (column.gatedReduction, w.inDb - w.outDb);
        }
        column.gated = signal > 0 ? (float) gated / (float) signal : 0.0f;
    }
    return columns;
}

// 1, 2 or 5 times a power of ten, so that about `wanted` steps span `range`.
double niceStep (double range, int wanted)
{
    const auto raw = range / juce::jmax (1, wanted);
    const auto power = std::pow (10.0, std::floor (std::log10 (raw)));
    for (auto factor : { 1.0, 2.0, 5.0 })
        if (raw <= factor * power)
            return factor * power;
    return 10.0 * power;
}

juce::String secondsText (double s, double step)
{
    return juce::String (s, step < 1.0 ? (step < 0.1 ? 2 : 1) : 0) + " s";
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                juce::Justification justification)
{
    g.drawText (text, area, justification, false);
}

// Reads upwards, centred on (x, y).
void drawVerticalLabel (juce::Graphics& g, const juce::String& text, float x, float y)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, x, y));
    g.drawText (text, juce::Rectangle<float> (x - 40.0f, y - 8.0f, 80.0f, 16.0f), juce::Justification::centred, false);
}
} // namespace

juce::Image drawLevelPlot (const LevelReport& report, const juce::String& title)
{
    const auto numChannels = report.getNumChannels();
    const auto channelHeight = levelHeight + stripGap + reductionHeight;
    const auto height = top + numChannels * channelHeight + (numChannels - 1) * channelGap + bottom;
    const auto plotWidth = width - left - right;

    // The panel's own colours: its hairlines darkened for the ground, dimmed text for the input,
    // the accent for the output, bright text for the gain reduction.
    const auto ground = line.darker (1.2f);
    const auto well = line.darker (2.4f);

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (ground);

    g.setColour (text);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    drawLabel (g, title, { (float) left, 8.0f, (float) plotWidth, 22.0f }, juce::Justification::centredLeft);

    // One legend for every channel, each entry a swatch and its name.
    {
        g.setFont (juce::Font (12.0f));
        auto legend = juce::Rectangle<float> ((float) left, 10.0f, (float) plotWidth, 18.0f);
        const std::pair<juce::String, juce::Colour> entries[] = { { "NaN or infinite sample", nonFiniteColour },
                                                                  { "gate closed", gateColour },
                                                                  { "gain reduction (dB, under each channel)",
                                                                    text.withAlpha (0.75f) },
                                                                  { "output level", accent },
                                                                  { "input level", dim.withAlpha (0.6f) } };
        for (const auto& [name, colour] : entries)
        {
            const auto textWidth = (float) juce::Font (12.0f).getStringWidth (name) + 4.0f;
            g.setColour (dim);
            drawLabel (g, name, legend.removeFromRight (textWidth), juce::Justification::centredRight);
            g.setColour (colour);
            g.fillRect (legend.removeFromRight (16.0f).reduced (2.0f, 5.0f));
            legend.removeFromRight (14.0f);
        }
    }

    const auto seconds = report.getWindowSeconds() * (double) (numChannels > 0 ? report.history (0).size() : 0);
    const auto timeStep = niceStep (juce::jmax (seconds, 0.01), 10);

    float maxReduction = 0.0f;
    float maxLevel = 0.0f;
    std::vector<std::vector<Column>> columns;
    for (int c = 0; c < numChannels; ++c)
    {
        columns.push_back (columnsOf (report.history (c), plotWidth));
        for (const auto& column : columns.back())
        {
            maxReduction = juce::jmax (maxReduction, column.reduction);
            maxLevel = juce::jmax (maxLevel, column.inDb, column.outDb);
        }
    }
    // Whole steps of 12 dB, at least 12, so that small reductions still read.
    const auto reductionScale = juce::jlimit (12.0f, deepestReductionScale, 12.0f * std::ceil (maxReduction / 12.0f));
    const auto ceilingDb = juce::jlimit (0.0f, highestCeilingDb, 6.0f * std::ceil (maxLevel / 6.0f));

    g.setFont (juce::Font (12.0f));
    for (int c = 0; c < numChannels; ++c)
    {
        const auto y0 = (float) (top + c * (channelHeight + channelGap));
        const juce::Rectangle<float> levels ((float) left, y0, (float) plotWidth, (float) levelHeight);
        const juce::Rectangle<float> reduction ((float) left, levels.getBottom() + (float) stripGap, (float) plotWidth,
                                                (float) reductionHeight);
        const auto& cols = columns[(size_t) c];

        g.setColour (well);
        g.fillRect (levels);
        g.fillRect (reduction);

        const auto levelY = [&] (float db) {
            return juce::jmap (juce::jlimit (floorDb, ceilingDb, db), floorDb, ceilingDb, levels.getBottom(),
                               levels.getY());
        };
        const auto reductionY = [&] (float db) {
            return juce::jmap (juce::jlimit (0.0f, reductionScale, db), 0.0f, reductionScale, reduction.getY(),
                               reduction.getBottom());
        };

        // Grid and dB labels, counted in whole steps so that no level can keep the loop going.
        const auto levelSteps = (int) ((ceilingDb - floorDb) / 20.0f);
        for (int step = 0; step <= levelSteps; ++step)
        {
            const auto db = ceilingDb - 20.0f * (float) step;
            g.setColour (line);
            g.drawHorizontalLine ((int) levelY (db), levels.getX(), levels.getRight());
            g.setColour (dim);
            drawLabel (g, juce::String ((int) db), { 0.0f, levelY (db) - 7.0f, (float) left - 6.0f, 14.0f },
                       juce::Justification::centredRight);
        }
        for (int step = 0; step <= 2; ++step)
        {
            const auto db = reductionScale * (float) step / 2.0f;
            g.setColour (line);
            g.drawHorizontalLine ((int) reductionY (db), reduction.getX(), reduction.getRight());
            g.setColour (dim);
            drawLabel (g, juce::String ((int) db), { 0.0f, reductionY (db) - 7.0f, (float) left - 6.0f, 14.0f },
                       juce::Justification::centredRight);
        }
        for (auto t = timeStep; t < seconds; t += timeStep)
        {
            const auto x = levels.getX() + (float) (t / seconds) * levels.getWidth();
            g.setColour (line);
            g.drawVerticalLine ((int) x, levels.getY(), levels.getBottom());
            g.drawVerticalLine ((int) x, reduction.getY(), reduction.getBottom());
        }

        // The input as a filled area, the output as a line over it.
        juce::Path inputArea, outputLine;
        inputArea.startNewSubPath (levels.getX(), levels.getBottom());
        for (int x = 0; x < (int) cols.size(); ++x)
        {
            const auto px = levels.getX() + (float) x + 0.5f;
            inputArea.lineTo (px, levelY (cols[(size_t) x].inDb));
            if (x == 0)
                outputLine.startNewSubPath (px, levelY (cols[(size_t) x].outDb));
            else
                outputLine.lineTo (px, levelY (cols[(size_t) x].outDb));
        }
        inputArea.lineTo (levels.getRight(), levels.getBottom());
        inputArea.closeSubPath();
        g.setColour (dim.withAlpha (0.45f));
        g.fillPath (inputArea);
        g.setColour (accent);
        g.strokePath (outputLine, juce::PathStrokeType (1.4f));

        // Gain reduction hangs from the top of its strip, the gate's too (as deep as the strip
        // goes), since a closed gate reduces the level most of all; where the gate held the
        // output down, a band along the strip's foot, as strong as the share of the time it did.
        for (int x = 0; x < (int) cols.size(); ++x)
        {
            const auto px = reduction.getX() + (float) x;
            const auto deepest = juce::jmax (cols[(size_t) x].reduction, cols[(size_t) x].gatedReduction);
            if (deepest > 0.05f)
            {
                g.setColour (text.withAlpha (0.75f));
                g.fillRect (px, reduction.getY(), 1.0f, reductionY (deepest) - reduction.getY());
            }
            if (cols[(size_t) x].gated > 0.0f)
            {
                g.setColour (gateColour.withAlpha (0.25f + 0.75f * cols[(size_t) x].gated));
                g.fillRect (px, reduction.getBottom() - 10.0f, 1.0f, 10.0f);
            }
        }

        // Levels above the axis: a tick on the top edge. Samples that are not finite: a line
        // through both strips, where the levels leave them out.
        bool offScale = false;
        for (int x = 0; x < (int) cols.size(); ++x)
        {
            const auto px = levels.getX() + (float) x;
            if (juce::jmax (cols[(size_t) x].inDb, cols[(size_t) x].outDb) > ceilingDb)
            {
                offScale = true;
                g.setColour (text);
                g.fillRect (px, levels.getY(), 1.0f, 6.0f);
            }
            if (cols[(size_t) x].nonFinite)
            {
                g.setColour (nonFiniteColour);
                g.fillRect (px, levels.getY(), 1.0f, levels.getHeight());
                g.fillRect (px, reduction.getY(), 1.0f, reduction.getHeight());
            }
        }
        if (offScale)
        {
            g.setColour (text);
            drawLabel (g, "ticks on the top edge: louder than +" + juce::String ((int) ceilingDb) + " dBFS",
                       levels.reduced (8.0f, 4.0f).removeFromTop (18.0f), juce::Justification::centredRight);
        }

        g.setColour (line.brighter (0.4f));
        g.drawRect (levels, 1.0f);
        g.drawRect (reduction, 1.0f);

        // Names and legends.
        g.setColour (text);
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        drawLabel (g, juce::String ("Channel ") + (c == 0 ? "A" : "B"),
                   levels.reduced (8.0f, 4.0f).removeFromTop (18.0f), juce::Justification::centredLeft);
        g.setFont (juce::Font (12.0f));
        g.setColour (dim);
        drawVerticalLabel (g, "dBFS", 14.0f, levels.getCentreY());
        drawVerticalLabel (g, "GR dB", 14.0f, reduction.getCentreY());
    }

    // The time axis under the last channel.
    const auto axisY = (float) (height - bottom + 6);
    g.setColour (dim);
    for (auto t = 0.0; t <= seconds + 1.0e-9; t += timeStep)
    {
        const auto x = (float) left + (float) (t / juce::jmax (seconds, 1.0e-9)) * (float) plotWidth;
        drawLabel (g, secondsText (t, timeStep), { x - 40.0f, axisY, 80.0f, 14.0f }, juce::Justification::centred);
    }
    drawLabel (g, "time", { (float) left, axisY + 16.0f, (float) plotWidth, 14.0f }, juce::Justification::centred);

    return image;
}

juce::Result writeLevelPlot (const LevelReport& report, const juce::String& title, const juce::File& png)
{
    const auto image = drawLevelPlot (report, title);

    juce::TemporaryFile temporary (png, juce::TemporaryFile::useHiddenFile);
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr || ! juce::PNGImageFormat().writeImageToStream (image, *stream))
            return juce::Result::fail ("cannot write the picture " + png.getFullPathName());
        stream->flush();
        if (stream->getStatus().failed())
            return juce::Result::fail ("cannot write the picture " + png.getFullPathName() + " (disk full?)");
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write the picture " + png.getFullPathName());
    return juce::Result::ok();
}
} // namespace velmar::render
