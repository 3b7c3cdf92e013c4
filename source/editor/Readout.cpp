/*
 * Each show replaces the text, sizes and places the bubble, sets it fully opaque and restarts a 33
 * ms timer. Each tick passes the high-resolution counter to fadeAt, which leaves alpha at 1 until
 * holdSeconds, ramps it down to 0 by goneSeconds, then stops the timer.
 */
#include "editor/Readout.h"

#include "editor/JuceCompat.h"

namespace velmar
{
namespace
{
juce::Font readoutFont() { return juce::Font (juce::FontOptions (juce::String(), 15.0f, juce::Font::bold)); }
} // namespace

Readout::Readout()
{
    setAlpha (0.0f);
    setInterceptsMouseClicks (false, false);
}

Readout::~Readout() { stopTimer(); }

void Readout::show (const juce::String& newText, juce::Point<int> p)
{
    text = newText;
    // Text 50 px wide gives 72, raised to the 90 minimum; text 100 px wide gives 122.
    const auto w = juce::jmax (90, (int) readoutFont().getStringWidthFloat (text) + 22);
    // A 26-high box starting 30 above p.y ends 4 above it.
    setBounds (p.x - w / 2, p.y - 30, w, 26);
    setAlpha (1.0f);
    shownAtMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (33);
    repaint();
}

void Readout::timerCallback() { fadeAt (juce::Time::getMillisecondCounterHiRes()); }

void Readout::fadeAt (double nowMs)
{
    const auto t = (nowMs - shownAtMs) / 1000.0;
    if (t > goneSeconds)
    {
        setAlpha (0.0f);
        stopTimer();
    }
    else if (t > holdSeconds)
    {
        // At t = 1.4 s, alpha is (1.6 - 1.4) / 0.4 = 0.5.
        setAlpha ((float) ((goneSeconds - t) / fadeSeconds));
    }
}

void Readout::paint (juce::Graphics& g)
{
    const auto bubble = juce::Rectangle<float> (1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2),
                                                (float) juce::jmax (0, getHeight() - 2));
    g.setColour (juce::Colour (0xee0d1116));
    g.fillRoundedRectangle (bubble, 5.0f);
    g.setColour (juce::Colour (0xff36b7ff));
    g.drawRoundedRectangle (bubble, 5.0f, 1.2f);
    g.setColour (juce::Colours::white);
    g.setFont (readoutFont());
    g.drawText (text, getLocalBounds().toFloat(), juce::Justification::centred, true);
}
} // namespace velmar
