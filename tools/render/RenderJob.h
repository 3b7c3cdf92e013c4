#pragma once

#include "OutputFile.h"
#include "RenderOptions.h"
#include "SavedState.h"
#include "SignalSource.h"
#include "hosting/PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmar::render
{
// One render, driven from the message loop as a DAW drives a bounce: check every input, load the
// plug-in and set it up, let its timers run so that linked channels and restored states settle,
// then process the whole file and move the output into place. Any failure ends it with a
// one-line message and no output file.
class RenderJob
{
public:
    explicit RenderJob (RenderOptions);
    ~RenderJob();

    // Call on the message thread inside a running dispatch loop; the job stops the loop when done.
    void start();

    int getExitCode() const { return exitCode; }

    // The first of ~/.vst3, /usr/local/lib/vst3 and /usr/lib/vst3 that holds the bundle, where
    // the install script and the package put it; else the one in the build tree.
    static juce::File defaultPluginBundle();

private:
    juce::Result checkInputs();
    juce::Result findBundle();
    juce::Result loadPlugin();
    juce::Result applyStartingPoint();
    juce::Result applySettings();
    juce::Result render();
    juce::Result listPresetsOnly();
    void flushPendingChanges();
    juce::String describeSettings (const std::map<juce::String, juce::String>& saved);

    // One line on stderr for each setting the plug-in will not act on, shown with -q too.
    void warnAboutIgnoredSettings (const std::map<juce::String, juce::String>& saved);
    void warn (const juce::String& message);

    // Runs `step` after the plug-in's message-thread work has had time to run.
    void afterSettling (std::function<juce::Result()> step, std::function<void()> next);
    void finish (const juce::Result&);

    RenderOptions options;
    juce::File bundle;
    std::unique_ptr<SignalSource> input, sidechain;
    juce::AudioFormat* outputFormat = nullptr;
    juce::StringArray presetWarnings;
    SavedState state;
    hosting::PluginHost host; // outlives the instance it created
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::String pluginDescription;
    int exitCode = 1;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE (RenderJob)
};
} // namespace velmar::render
