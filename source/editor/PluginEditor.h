#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/ChromeKnob.h"
#include "editor/Chips.h"
#include "editor/EditorContext.h"
#include "editor/EditorLookAndFeel.h"
#include "editor/Faceplate.h"
#include "editor/ImageToggle.h"
#include "editor/LedLayer.h"
#include "editor/Readout.h"
#include "editor/PresetBar.h"

#include <array>
#include <atomic>
#include <memory>

namespace velmar
{
// The front panel: the preset strip over the faceplate picture, with every control placed on the
// faceplate at its printed position. The whole panel is laid out once at its logical size and
// scaled by component transforms, so a resize never moves a control relative to the picture.
class VelmarTwinAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    using LookAndFeel = EditorLookAndFeel;
    using Faceplate = velmar::Faceplate;

    explicit VelmarTwinAudioProcessorEditor (EditorContext);
    ~VelmarTwinAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // One meter step: gain-reduction ballistics and the lamps, from the processor's published
    // values. dtSeconds is the time since the previous step, 0 ... 0.1.
    void tick (float dtSeconds);

    // The timer's step at a given reading of the framework's high-resolution millisecond counter.
    void tickAt (double nowMs);

    static constexpr int logicalWidth = 1656;
    static constexpr int logicalHeight = 271;
    static constexpr int faceplateTop = 15; // the strip overlaps the faceplate's top 26 pixels
    static constexpr float minScale = 0.6f, maxScale = 1.6f;
    static constexpr int minWidth = 994, minHeight = 163, maxWidth = 2650, maxHeight = 434;
    static constexpr int tickIntervalMs = 16;
    static constexpr float meterFallDbPerSecond = 40.0f;
    static constexpr double longestTickSeconds = 0.1;

    Faceplate& getFaceplate() noexcept { return faceplate; }
    velmar::PresetBar& getPresetBar() noexcept { return presetBar; }
    LedLayer& getLedLayer() noexcept { return ledLayer; }
    Readout& getReadout() noexcept { return readout; }

private:
    struct ChannelStrip
    {
        std::array<std::unique_ptr<ChromeKnob>, 6> knobs; // threshold, ratio, attack, release, output, gate
        std::array<std::unique_ptr<ImageToggle>, 3> toggles; // comp, peak, hard
        std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 6> knobAttachments;
        std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, 3> toggleAttachments;
        float grDisplayDb = 0.0f;
    };

    void buildChannel (int channel);

    EditorContext context;
    LookAndFeel lnf;
    juce::Image buttonLitImage, buttonGreenImage, buttonUnlitImage, rockerOnImage, rockerOffImage;
    Faceplate faceplate;
    velmar::PresetBar presetBar;
    std::unique_ptr<velmar::SidechainChip> sidechainChip;
    std::unique_ptr<velmar::LinkChip> linkChip;
    std::array<ChannelStrip, 2> strips;
    std::unique_ptr<ImageToggle> linkButton;
    std::unique_ptr<ImageToggle> powerButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> linkAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;
    LedLayer ledLayer;
    Readout readout;
    juce::TooltipWindow tooltipWindow { this };
    double lastTickMs = 0.0;
    bool scaleReady = false;

    // The raw parameter values the meter step reads on every tick, looked up once: the tick runs
    // sixty times a second and otherwise spent its time building identifiers and searching for them.
    struct MeterSwitches
    {
        std::atomic<float>* power;
        std::atomic<float>* link;
        std::array<std::atomic<float>*, 2> gate; // thresholds of channels A and B
    };
    MeterSwitches switches;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmarTwinAudioProcessorEditor)
};
} // namespace velmar
