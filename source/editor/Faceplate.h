#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmar
{
// The printed front panel: one opaque picture carrying every knob body, scale, legend, well and
// unlit LED. The controls above it draw only what moves or lights. The editor exposes it as
// VelmarTwinAudioProcessorEditor::Faceplate.
class Faceplate : public juce::Component
{
public:
    Faceplate();
    ~Faceplate() override;

    void paint (juce::Graphics&) override;

    const juce::Image& getPanelImage() const noexcept { return panelImage; }

private:
    juce::Image panelImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Faceplate)
};
} // namespace velmar
