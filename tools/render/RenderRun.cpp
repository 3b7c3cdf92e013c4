/*
 * Drives one whole run of the renderer. start plans a target per input, launches up to maxJobs
 * RenderJob instances and then polls them on a 20 ms timer, and also at once when a job signals
 * through an async update. Each finished job is reported as it ends and kept with its target
 * index. When nothing is running and nothing more will launch, finishRun restores command-line
 * order, prints the JSON and the failure summary, sets the exit code and stops the message loop.
 * The shared state is targets, nextTarget, running and outcomes, and only the message thread
 * touches it.
 */
#include "RenderRun.h"

#include "AudioFormats.h"
#include "Interruption.h"
#include "JsonReport.h"
#include "Presets.h"
#include "ShownText.h"

#include <iostream>

namespace velmar::render
{
namespace
{
// How often running jobs are polled and the progress line redrawn when no async update comes
// first.
constexpr int pollMilliseconds = 20;

// A share of 0.12 gives "12.0%"; a missing value gives "-".
juce::String percentText (const std::optional<double>& share)
{
    return share ? juce::String (100.0 * *share, 1) + "%" : juce::String ("-");
}

juce::String decibelText (const std::optional<double>& db) { return db ? juce::String (*db, 1) : juce::String ("-"); }

// "drums.wav -> /out/drums.wav: WAV, 24-bit integer, 12.40 s; GR max A 8.2, B 7.9 dB; gated A 12.0%, B 3.0%"
juce::String oneLineSummary (const RenderOutcome& outcome)
{
    juce::StringArray reduction, gated;
    // Channel 0 is labelled A and every later channel B, so a mono report yields just "A ...".
    for (int c = 0; c < outcome.report->getNumChannels(); ++c)
    {
        const auto s = outcome.report->summary (c);
        const juce::String name (c == 0 ? "A" : "B");
        reduction.add (name + " " + decibelText (s.reductionMax));
        gated.add (name + " " + percentText (s.gatedShare));
    }
    return outcome.name + " -> " + outcome.target.output.getFullPathName() + ": " + outcome.outputFormat + ", "
        + outcome.outputSampleFormat.describe() + ", " + juce::String (outcome.seconds, 2) + " s; GR max "
        + reduction.joinIntoString (", ") + " dB; gated " + gated.joinIntoString (", ");
}

// Each line escaped on its own: the names of files and presets in it come from outside.
juce::String fullReport (const RenderOutcome& outcome)
{
    juce::StringArray lines { outcome.pluginDescription, "input:      " + outcome.inputDescription };
    if (outcome.sidechainDescription.isNotEmpty())
        lines.add ("side-chain: " + outcome.sidechainDescription);
    lines.add ("output:     " + outcome.target.output.getFullPathName() + ": " + outcome.outputFormat + ", "
               + outcome.outputSampleFormat.describe());
    if (outcome.target.plot != juce::File())
        lines.add ("picture:    " + outcome.target.plot.getFullPathName());
    lines.add ("settings:   " + outcome.settingsText);

    juce::String text;
    for (const auto& line : lines)
        text << shownLine (line) << "\n";
    return text + outcome.report->toText();
}
} // namespace

RenderRun::RenderRun (RenderOptions opts) : options (std::move (opts)), progress (ProgressBar::isTerminal()) {}

// Both callbacks are cancelled so that neither a tick nor a queued update reaches a destroyed run.
RenderRun::~RenderRun()
{
    stopTimer();
    cancelPendingUpdate();
}

void RenderRun::handleAsyncUpdate()
{
    // A job can queue an update after finishRun or stop has ended the run; the flag keeps that
    // update from polling again and finishing twice.
    if (! stopped)
        timerCallback();
}

void RenderRun::start()
{
    // Only the presets are listed, with no render, and the listing's result alone decides the exit
    // code.
    if (options.listPresets)
        return stop (listPresetsOnly());

    if (auto planned = planTargets(); planned.failed())
        return stop (planned);

    // With 3 targets, --jobs 0 and 8 cores this gives min(3, 8) = 3. An empty batch still gets 1,
    // launches nothing and finishes on the first tick.
    maxJobs = juce::jmax (
        1, juce::jmin ((int) targets.size(), options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus()));
    // The first jobs start before the timer does, so no tick is spent waiting.
    launchMore();
    startTimer (pollMilliseconds);
}

juce::Result RenderRun::listPresetsOnly()
{
    juce::File bundle;
    if (auto found = RenderJob::locateBundle (options.plugin, bundle); found.failed())
        return found;

    hosting::PluginHost host;
    juce::String error;
    auto plugin = host.load (bundle, 48000.0, 512, error);
    if (plugin == nullptr)
        return juce::Result::fail ("cannot load " + bundle.getFullPathName() + ": " + error);

    std::cout << listPresets (*plugin) << std::flush;
    plugin.reset();
    return juce::Result::ok();
}

juce::Result RenderRun::planTargets()
{
    // A single run has exactly one target; its input is empty when the demo is rendered.
    if (! options.isBatch())
    {
        targets.push_back ({ options.input, options.output, options.plot });
        return juce::Result::ok();
    }

    if (options.plot != juce::File() && ! options.plot.isDirectory())
        return juce::Result::fail ("--plot " + options.plot.getFullPathName()
                                   + ": with --out-dir it names an existing folder for one picture per file");

    for (int i = 0; i < options.inputs.size(); ++i)
    {
        // A name that is not UTF-8 keeps its place as a target with no files and only its escaped
        // name. It is queued like the rest, so it fails by itself and shows up in order.
        if (const auto undecodable = options.undecodableInputs.find (i); undecodable != options.undecodableInputs.end())
        {
            targets.push_back ({ {}, {}, {}, undecodable->second });
            continue;
        }

        const auto& in = options.inputs.getReference (i);
        // Without --format each output keeps its input's name, unless that names a format the
        // renderer does not write (Ogg Vorbis): then it becomes a WAV file, as OUTPUT.wav would.
        auto name = in.getFileName();
        // With --format flac, "drums.wav" becomes "drums.flac". Without --format, a "loop.ogg"
        // with no writable format becomes "loop.wav".
        if (options.outFormat.isNotEmpty())
            name = in.getFileNameWithoutExtension() + "." + options.outFormat;
        else if (writableFormatFor (in) == nullptr)
            name = in.getFileNameWithoutExtension() + ".wav";
        const auto out = options.outDir.getChildFile (name);

        // Both refusals name the files involved, before anything is read or written.
        for (const auto& planned : targets)
            if (planned.output == out)
                return juce::Result::fail ("inputs " + planned.input.getFullPathName() + " and " + in.getFullPathName()
                                           + " would both be written to " + out.getFullPathName()
                                           + "; render them into different folders");

        // Every input is checked, later ones too, and the empty entries that stand for undecodable
        // names are skipped.
        for (const auto& other : options.inputs)
            if (other != juce::File() && isSameFile (out, other))
                return juce::Result::fail ("the output " + out.getFullPathName() + " would overwrite the input "
                                           + other.getFullPathName() + "; choose another --out-dir");

        // The picture is named after the output, so "drums.flac" gets "drums.flac.png" in the plot
        // folder.
        const auto plot = options.plot != juce::File() ? options.plot.getChildFile (name + ".png") : juce::File();
        targets.push_back ({ in, out, plot });
    }
    return juce::Result::ok();
}

void RenderRun::launchMore()
{
    // Once an interrupting signal is seen, nothing new launches; the remaining targets are counted
    // as not started in finishRun.
    while (interruptingSignal() == 0 && (int) running.size() < maxJobs && nextTarget < targets.size())
    {
        // The index goes with the job so that outcomes, which arrive in finishing order, can be
        // put back into input order.
        const auto index = nextTarget++;
        // Only a batch prefixes warnings with the file's name; a single run's warnings carry no
        // prefix.
        const auto name = options.isBatch() ? targets[index].name() : juce::String();
        auto job = std::make_unique<RenderJob> (
            options, targets[index], [this, name] (const juce::String& message) { warn (name, message); },
            [this] { triggerAsyncUpdate(); });
        // The pointer is taken before ownership moves into running, and the job starts only once
        // it is stored there.
        auto* started = job.get();
        running.emplace_back (index, std::move (job));
        started->start();
    }
}

void RenderRun::timerCallback()
{
    for (auto it = running.begin(); it != running.end();)
    {
        if (it->second->poll())
        {
            // The outcome is taken out before the erase, because erasing destroys the job.
            auto outcome = it->second->takeOutcome();
            const auto index = it->first;
            it = running.erase (it); // the plug-in instance and the files go now
            completed (outcome);
            outcomes.emplace_back (index, std::move (outcome));
        }
        else
        {
            ++it;
        }
    }

    // Slots freed in this tick are refilled at once.
    launchMore();

    // The run ends when nothing is running and either every target has launched or a signal stops
    // further launches.
    if (running.empty() && (nextTarget >= targets.size() || interruptingSignal() != 0))
        return finishRun();

    // One line for the whole run: the files done count whole, those in flight by their progress.
    double done = (double) outcomes.size();
    double longest = 0.0;
    for (const auto& [index, job] : running)
    {
        done += job->getProgress();
        longest = juce::jmax (longest, job->getSeconds());
    }
    // For a batch of 4 with 2 finished and one job halfway, this shows 2.5 / 4 = 0.625 and "2 of 4
    // files done". A single run shows the job's own fraction, and only once it has lasted past the
    // minimum.
    if (options.isBatch())
        progress.show (done / (double) targets.size(),
                       juce::String (outcomes.size()) + " of " + juce::String (targets.size()) + " files done");
    else if (longest > ProgressBar::minimumSeconds)
        progress.show (done);
}

void RenderRun::completed (const RenderOutcome& outcome)
{
    // The progress line is wiped first so the message does not land in the middle of it.
    progress.clear();

    if (! outcome.ok)
    {
        // Failures go to stderr at once. A success prints to stdout unless --quiet is given or
        // --json holds the report back for the end.
        std::cerr << programName() << ": "
                  << shownLine ((options.isBatch() ? outcome.name + ": " : juce::String()) + outcome.error)
                  << std::endl;
    }
    else if (! options.quiet && ! options.json)
    {
        std::cout << (options.isBatch() ? shownLine (oneLineSummary (outcome)) + "\n" : fullReport (outcome))
                  << std::flush;
    }
}

void RenderRun::finishRun()
{
    stopTimer();
    progress.clear();

    // Sorting by target index makes the JSON and the failure list follow the command line,
    // whatever order the jobs finished in.
    std::sort (outcomes.begin(), outcomes.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<RenderOutcome> ordered;
    for (auto& [index, outcome] : outcomes)
        ordered.push_back (std::move (outcome));

    if (options.json)
        std::cout << jsonReport (ordered, options) << std::flush;

    juce::StringArray failures;
    for (const auto& outcome : ordered)
        if (! outcome.ok)
            failures.add ("  " + shownLine (outcome.name + ": " + outcome.error));

    // Nonzero only when launching stopped early, that is after an interruption.
    const auto notStarted = (int) (targets.size() - nextTarget);
    if (options.isBatch() && (failures.size() > 0 || notStarted > 0))
    {
        juce::String text;
        text << programName() << ": " << failures.size() << " of " << (int) targets.size() << " files failed";
        if (notStarted > 0)
            text << ", " << notStarted << " not started (interrupted)";
        text << (failures.isEmpty() ? "" : ":\n" + failures.joinIntoString ("\n"));
        std::cerr << text << std::endl;
    }

    const auto signal = interruptingSignal();
    // A signal sets the exit code ahead of anything else; otherwise any failed file gives 1, so a
    // single run that failed also gives 1.
    exitCode = signal != 0 ? exitCodeForSignal (signal) : (failures.isEmpty() ? 0 : 1);
    stopped = true;
    // Stopping the loop returns control to whoever ran it, who then reads getExitCode.
    juce::MessageManager::getInstance()->stopDispatchLoop();
}

void RenderRun::stop (const juce::Result& result)
{
    if (result.failed())
        std::cerr << programName() << ": " << shownLine (result.getErrorMessage()) << std::endl;

    const auto signal = interruptingSignal();
    // A successful stop gives 0 even if a signal arrived; a failure gives the signal's code if one
    // arrived, else 1.
    exitCode = result.wasOk() ? 0 : (signal != 0 ? exitCodeForSignal (signal) : 1);
    stopped = true;
    juce::MessageManager::getInstance()->stopDispatchLoop();
}

void RenderRun::warn (const juce::String& name, const juce::String& message)
{
    progress.clear();
    std::cerr << programName() << ": warning: " << shownLine ((name.isEmpty() ? juce::String() : name + ": ") + message)
              << std::endl;
}
} // namespace velmar::render
