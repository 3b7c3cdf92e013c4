#pragma once

#include <juce_core/juce_core.h>

namespace velmar::render
{
// A one-line bar on stderr, redrawn in place. It stays silent when stderr is not a terminal
// (logs and pipes get no carriage-return litter), and the caller leaves it off for short
// renders, which finish before anyone would read it.
class ProgressBar
{
public:
    explicit ProgressBar (bool wanted);
    ~ProgressBar();

    // "rendering [#####.....]  50%  2 of 4 files"; redrawn only when what it shows changes.
    void show (double fraction, const juce::String& note = {});

    // Wipes the bar, so that what follows starts on a clean line; the next show() draws it again.
    void clear();

    bool isEnabled() const { return enabled; }

    static constexpr double minimumSeconds = 5.0;

    // True when stderr is a terminal.
    static bool isTerminal();

private:
    bool enabled;
    int lastPercent = -1;
    juce::String lastNote;
};
} // namespace velmar::render
