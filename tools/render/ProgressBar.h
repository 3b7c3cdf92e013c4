#pragma once

#include <juce_core/juce_core.h>

namespace velmar::render
{
// A one-line bar on stderr, redrawn in place. It stays silent when stderr is not a terminal
// (logs and pipes get no carriage-return litter) and for short renders, which finish before
// anyone would read it.
class ProgressBar
{
public:
    ProgressBar (juce::int64 total, double seconds);
    ~ProgressBar();

    void update (juce::int64 done);

    // Wipes the bar, so that what follows starts on a clean line.
    void finish();

    static constexpr double minimumSeconds = 5.0;

private:
    juce::int64 total;
    bool enabled;
    int lastPercent = -1;
};
} // namespace velmar::render
