/*
 * Builds the run's JSON report from the render outcomes: fileReport turns each outcome into an
 * object (a failed one stops after its error), settings and levels fill its nested parts, and
 * jsonReport wraps the list with counts of rendered and failed files. Figures are rounded before
 * they are written, and absent or non-finite ones become null through an empty var.
 */
#include "JsonReport.h"

#include "ProductIdentity.h"

namespace velmar::render
{
namespace
{
// Two decimals are finer than any meter; silence (-infinity) has no JSON number and is null.
juce::var decibels (double db)
{
    if (! std::isfinite (db))
        return {};
    // Rounds to two decimals: -3.0103 becomes -301.03, then -301, then -3.01.
    return std::round (db * 100.0) / 100.0;
}

// An absent figure, such as gain reduction with none measured, becomes null like silence.
juce::var optionalDecibels (const std::optional<double>& db) { return db ? decibels (*db) : juce::var(); }

juce::var pathOrNull (const juce::File& file)
{
    // An empty File means the path was not given, and it prints as null rather than as an empty
    // string.
    return file == juce::File() ? juce::var() : juce::var (file.getFullPathName());
}

juce::var settings (const RenderOutcome& outcome, const RenderOptions& options)
{
    // The var built from this object at the end holds it by reference count and owns it from then
    // on.
    auto* values = new juce::DynamicObject();
    for (const auto& value : outcome.parameters)
        // Six decimals: the plug-in keeps its values as floats, whose last digits mean nothing.
        values->setProperty (value.id,
                             value.isSwitch ? juce::var (value.plain > 0.5)
                                            : juce::var (std::round (value.plain * 1.0e6) / 1.0e6));

    auto* object = new juce::DynamicObject();
    object->setProperty ("preset", options.preset.isEmpty() ? juce::var() : juce::var (options.preset));
    object->setProperty ("state", pathOrNull (options.state));
    object->setProperty ("sidechain", pathOrNull (options.sidechain));
    object->setProperty ("summary", outcome.settingsText);
    object->setProperty ("parameters", juce::var (values));
    return juce::var (object);
}

juce::var levels (const LevelReport& report)
{
    juce::Array<juce::var> channels;
    for (int c = 0; c < report.getNumChannels(); ++c)
    {
        const auto s = report.summary (c);
        auto* channel = new juce::DynamicObject();
        // Every channel after the first is labelled B.
        channel->setProperty ("channel", c == 0 ? "A" : "B");
        channel->setProperty ("peakIn", decibels (s.peakIn));
        channel->setProperty ("peakOut", decibels (s.peakOut));
        channel->setProperty ("rmsIn", decibels (s.rmsIn));
        channel->setProperty ("rmsOut", decibels (s.rmsOut));
        channel->setProperty ("gainReductionMax", optionalDecibels (s.reductionMax));
        channel->setProperty ("gainReductionAverage", optionalDecibels (s.reductionAverage));
        // The share rounds to four decimals, so 0.123456 becomes 0.1235; with no share measured it
        // is null.
        channel->setProperty ("gatedShare",
                              s.gatedShare ? juce::var (std::round (*s.gatedShare * 10000.0) / 10000.0) : juce::var());
        // Samples that are NaN or infinite, which the levels above leave out.
        channel->setProperty ("nonFiniteIn", s.nonFiniteIn);
        channel->setProperty ("nonFiniteOut", s.nonFiniteOut);
        channels.add (juce::var (channel));
    }
    return channels;
}

juce::var fileReport (const RenderOutcome& outcome, const RenderOptions& options)
{
    auto* file = new juce::DynamicObject();
    file->setProperty ("input", pathOrNull (outcome.target.input));
    file->setProperty ("name", outcome.name);
    file->setProperty ("output", pathOrNull (outcome.target.output));
    file->setProperty ("ok", outcome.ok);
    if (! outcome.ok)
    {
        file->setProperty ("error", outcome.error);
        return juce::var (file);
    }

    // Rounded to milliseconds, so 12.3456 s becomes 12.346.
    file->setProperty ("seconds", std::round (outcome.seconds * 1000.0) / 1000.0);
    file->setProperty ("cutShort", outcome.cutShort);
    file->setProperty ("declaredSeconds", std::round (outcome.declaredSeconds * 1000.0) / 1000.0);
    file->setProperty ("sampleRate", juce::roundToInt (outcome.sampleRate));
    file->setProperty ("channels", outcome.numChannels);
    file->setProperty ("format", outcome.outputFormat);
    file->setProperty ("sampleFormat", outcome.outputSampleFormat.describe());
    file->setProperty ("plot", pathOrNull (outcome.target.plot));
    file->setProperty ("plugin", outcome.pluginDescription);
    file->setProperty ("settings", settings (outcome, options));
    // Levels appear only when the outcome carries a report.
    if (outcome.report != nullptr)
        file->setProperty ("levels", levels (*outcome.report));
    return juce::var (file);
}
} // namespace

juce::String jsonReport (const std::vector<RenderOutcome>& outcomes, const RenderOptions& options)
{
    juce::Array<juce::var> files;
    int failed = 0;
    for (const auto& outcome : outcomes)
    {
        files.add (fileReport (outcome, options));
        failed += outcome.ok ? 0 : 1;
    }

    auto* document = new juce::DynamicObject();
    document->setProperty ("program", programName());
    document->setProperty ("version", identity::version);
    document->setProperty ("files", files);
    // Outcomes that rendered are all those that did not fail.
    document->setProperty ("rendered", (int) outcomes.size() - failed);
    document->setProperty ("failed", failed);
    // The trailing newline ends the document's last line when it is printed.
    return juce::JSON::toString (juce::var (document)) + "\n";
}
} // namespace velmar::render
