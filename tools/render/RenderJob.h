#pragma once

#include "LevelReport.h"
#include "LinkSettling.h"
#include "OutputFile.h"
#include "RenderOptions.h"
#include "SavedState.h"
#include "SignalSource.h"
#include "hosting/PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace velmar::render
{
// What one render reads and writes.
struct JobTarget
{
    juce::File input; // none: the built-in demo
    juce::File output;
    juce::File plot; // none: no picture
    juce::String undecodableName; // the input's name as typed when it is not UTF-8: the job fails at once

    // The input's file name, or "built-in demo", for the reports.
    juce::String name() const
    {
        if (undecodableName.isNotEmpty())
            return undecodableName;
        return input == juce::File() ? juce::String ("built-in demo") : input.getFileName();
    }
};

// What one render did, for the reports: its files, the settings it ran with and the levels it
// measured, or why it failed.
struct RenderOutcome
{
    struct Value
    {
        juce::String id;
        double plain; // in the parameter's plain units; 0 or 1 for a switch
        juce::String text; // as the plug-in shows it
        bool isSwitch;
    };

    JobTarget target;
    juce::String name; // target.name()
    bool ok = false;
    juce::String error;

    juce::String pluginDescription, inputDescription, sidechainDescription;
    juce::String outputFormat; // "WAV", "FLAC", ...
    SampleFormat outputSampleFormat;
    juce::String settingsText; // "changed from default: ..." as the text report shows it
    std::vector<Value> parameters; // every parameter as the render used it, in host order
    std::unique_ptr<LevelReport> report;
    double seconds = 0.0, sampleRate = 0.0;
    bool cutShort = false; // the input holds less audio than its header declares (declaredSeconds)
    double declaredSeconds = 0.0;
    int numChannels = 0;
};

// One render, driven from the message loop as a DAW drives a bounce: check every input, load the
// plug-in and set it up, let its timers run so that linked channels and restored states settle,
// then process the whole file on a thread of its own (as a DAW's audio thread does), so that
// several renders run at once, and move the output into place. Any failure ends it with a
// one-line reason and no output file.
class RenderJob
{
public:
    // `warn` prints one warning line; it is called on the message thread only.
    // `finished` is called, from any thread, once poll() would return true or soon will.
    RenderJob (const RenderOptions& shared, JobTarget, std::function<void (const juce::String&)> warn,
               std::function<void()> finished);
    ~RenderJob();

    // Call on the message thread inside a running dispatch loop.
    void start();

    // Call on the message thread, often: completes the render once its audio thread is done.
    // True from then on.
    bool poll();

    // How far the audio has got, 0 to 1; and the input's length in seconds once it is known.
    double getProgress() const noexcept;
    double getSeconds() const noexcept { return inputSeconds.load(); }

    // Once poll() has returned true.
    RenderOutcome takeOutcome() { return std::move (outcome); }

    // The first of ~/.vst3, /usr/local/lib/vst3 and /usr/lib/vst3 that holds the bundle, where
    // the install script and the package put it; else the one in the build tree.
    static juce::File defaultPluginBundle();

    // `asked` when given (--plugin), else the default; fails when there is nothing there.
    static juce::Result locateBundle (const juce::File& asked, juce::File& bundle);

private:
    juce::Result checkInputs();
    juce::Result loadPlugin();
    juce::Result applyStartingPoint();
    juce::Result applySettings();
    juce::Result prepareAudio();
    juce::Result processAudio();
    juce::Result completeAudio();
    void flushPendingChanges();
    void describeSettings (const std::map<juce::String, juce::String>& saved);

    // One line for each setting the plug-in will not act on, shown with -q too.
    void warnAboutIgnoredSettings (const std::map<juce::String, juce::String>& saved);

    // Runs `step` on the message thread after `milliseconds` (at once for 0), unless the job has
    // gone meanwhile or a signal has asked the render to stop.
    void after (int milliseconds, std::function<void()> step);
    void whenLinkHasActed (juce::uint32 deadline, std::function<void()> step);
    void startAudio();
    void finish (const juce::Result&);

    const RenderOptions& options;
    JobTarget target;
    std::function<void (const juce::String&)> warn;
    std::function<void()> onFinished;
    juce::File bundle;
    LinkSettling link;
    std::unique_ptr<SignalSource> input, sidechain;
    OutputChoice outputChoice;
    juce::StringArray presetWarnings;
    SavedState state;
    hosting::PluginHost host; // outlives the instance it created
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    OutputFile output;
    RenderOutcome outcome;

    std::thread audioThread;
    std::atomic<bool> audioDone { false }, started { false };
    std::atomic<juce::int64> samplesDone { 0 }, totalSamples { 0 };
    std::atomic<double> inputSeconds { 0.0 };
    juce::Result audioResult = juce::Result::ok();
    bool finished = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (RenderJob)
};
} // namespace velmar::render
