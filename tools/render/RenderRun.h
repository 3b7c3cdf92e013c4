#pragma once

#include "ProgressBar.h"
#include "RenderJob.h"

namespace velmar::render
{
// A whole run of the renderer: one INPUT to one OUTPUT (or the demo), or with --out-dir every
// FILE into that folder, several plug-in instances at once. It starts the renders, draws one
// progress line for all of them on a terminal, prints what each did as it finishes and, at the
// end, the JSON document and the list of failures. A file that fails does not stop the others.
class RenderRun : private juce::Timer, private juce::AsyncUpdater
{
public:
    explicit RenderRun (RenderOptions);
    ~RenderRun() override;

    // Call on the message thread inside a running dispatch loop; the run stops the loop when done.
    void start();

    int getExitCode() const { return exitCode; }

private:
    // Where each input goes; fails for a batch that would overwrite an input or write two inputs
    // to the same name.
    juce::Result planTargets();
    juce::Result listPresetsOnly();

    void timerCallback() override;
    // A job that has finished is taken in at once rather than on the next tick, so that a batch
    // of short files is not paced by the progress line's timer.
    void handleAsyncUpdate() override;
    void launchMore();
    void completed (const RenderOutcome&);
    void finishRun();
    void stop (const juce::Result&);
    void warn (const juce::String& name, const juce::String& message);

    RenderOptions options;
    std::vector<JobTarget> targets;
    size_t nextTarget = 0;
    int maxJobs = 1;
    std::vector<std::pair<size_t, std::unique_ptr<RenderJob>>> running;
    std::vector<std::pair<size_t, RenderOutcome>> outcomes;
    ProgressBar progress;
    int exitCode = 1;
    bool stopped = false;

    JUCE_DECLARE_NON_COPYABLE (RenderRun)
};
} // namespace velmar::render
