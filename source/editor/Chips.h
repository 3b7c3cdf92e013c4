#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace velmar
{
// Pill-shaped two-segment switches for the preset strip, drawn in code so they scale with the
// strip's height. Clicking a segment selects it; clicking anywhere else on the chip toggles.
// A click counts on release, and only if released over the chip.

// INT/EXT side-chain switch with a status lamp: dark while internal; while external, green
// with a peak-held flash when a key signal arrives, a slow amber pulse when none does.
class SidechainChip : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    SidechainChip (juce::RangedAudioParameter& param, std::function<float()> levelSource,
                   std::function<bool()> presentSource);
    ~SidechainChip() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    static int widthFor (int height);

private:
    // What the status lamp shows: its colour and brightness (0 = dark).
    struct LampLook
    {
        juce::Colour base;
        float intensity = 0.0f;

        bool operator== (const LampLook& other) const { return base == other.base && intensity == other.intensity; }
        bool operator!= (const LampLook& other) const { return ! operator== (other); }
    };

    void setExternal (bool shouldBeExternal);
    void updateTooltip();
    LampLook lampLook() const;
    juce::Rectangle<int> lampArea() const;

    juce::ParameterAttachment attachment;
    std::function<float()> levelSource;
    std::function<bool()> presentSource;
    bool isExternal = false;
    bool hover = false;
    bool signalPresent = false;
    float glow = 0.0f;
    double phase = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidechainChip)
};

// OFF/ON stereo-link switch with a chain-link icon that lights while linked.
class LinkChip : public juce::Component, public juce::SettableTooltipClient
{
public:
    LinkChip (juce::RangedAudioParameter& param, juce::String onTooltip, juce::String offTooltip);
    ~LinkChip() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    static int widthFor (int height);

private:
    void setOn (bool shouldBeOn);

    juce::ParameterAttachment attachment;
    juce::String onTooltip, offTooltip;
    bool isOn = false;
    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkChip)
};
} // namespace velmar
