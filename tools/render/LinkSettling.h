#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmar::render
{
// What the render waits for between its settings and its audio. The plug-in's stereo link works
// on a timer of its own: on its next tick it copies a change to one channel onto the other (and
// channel A's settings onto B when the link is switched on), and after a preset or state load it
// re-reads the values instead. Nothing else the render does needs time to pass, so it waits only
// where a --set depends on one of those ticks, and the wait for a --set ends as soon as the
// plug-in shows its result.
class LinkSettling
{
public:
    // True when the settings touch a control the link moves together, or the link itself.
    static bool settingsInvolveTheLink (const juce::Array<ParameterSetting>&);

    // A preset or state load leaves the link a tick of its own to take the loaded values in (or,
    // for values the host set, mirror them), and a --set made before that tick is mixed up with
    // them: overwritten, or taken for a loaded value and not mirrored. After a state load the
    // tick changes nothing the host could see, so this is how long the render gives it: a few of
    // the link's periods. It is the one wait left, and only a load with a --set the link acts on
    // has it.
    static int reloadWaitMilliseconds();

    // Call for each setting once it is applied, with the value the parameter had before.
    void recordSetting (juce::AudioPluginInstance&, const juce::String& id, float valueBefore);

    // True once the link has acted on the settings: it is off, or every pair of channel controls
    // the settings moved reads alike on both channels.
    bool hasActed (juce::AudioPluginInstance&) const;

    // How long to wait for hasActed() before going on regardless (a plug-in without the link).
    static constexpr int longestWaitMilliseconds = 2000;

private:
    std::vector<std::pair<juce::String, juce::String>> pairs; // (channel A id, channel B id)
};
} // namespace velmar::render
