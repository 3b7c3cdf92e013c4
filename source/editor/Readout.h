#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmar
{
// A small value bubble on the faceplate: shown by the gate knobs' rate drag and the STEREO LINK
// button, it holds for 1.2 s after the last show and then fades out over 0.4 s. It is always a
// visible child and only its alpha changes; it never takes mouse clicks.
class Readout : public juce::Component, public juce::Timer
{
public:
    Readout();
    ~Readout() override;

    // Centres the bubble on p.x with its bottom edge 4 pixels above p.y (parent coordinates).
    void show (const juce::String& text, juce::Point<int> p);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    // One fade step at the given time of the framework's high-resolution millisecond counter.
    void fadeAt (double nowMs);

    const juce::String& getText() const noexcept { return text; }
    double getShownAtMs() const noexcept { return shownAtMs; }

    static constexpr double holdSeconds = 1.2;
    static constexpr double fadeSeconds = 0.4;
    static constexpr double goneSeconds = 1.6; // hold plus fade

private:
    juce::String text;
    double shownAtMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Readout)
};
} // namespace velmar
