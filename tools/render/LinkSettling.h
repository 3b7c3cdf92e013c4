#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmar::render
{
// What the render waits for between its settings and its audio. The plug-in's stereo link works
// on a timer of its own: on its next tick it copies a change to one channel onto the other (and
// channel A's settings onto B when the link is switched on), and after a preset or state load it
// re-reads the values instead. Nothing else the render does needs time to pass, so it waits only
// where a --set depends on one of those ticks, and each wait ends as soon as the plug-in shows
// its result.
class LinkSettling
{
public:
    // True when the settings touch a control the link moves together, or the link itself.
    static bool settingsInvolveTheLink (const juce::Array<ParameterSetting>&);

    // After a preset or state load the link's next tick re-reads the values, and a --set made
    // before it would be taken for the loaded value rather than mirrored. That tick reports
    // nothing to the host, so this is how long the render gives it: a few of the link's periods.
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
