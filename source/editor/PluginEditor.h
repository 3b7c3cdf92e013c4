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
#include <optional>

#include "ProductIdentity.h"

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

    static constexpr int logicalWidth = identity::panel::naturalWidth;
    static constexpr int logicalHeight = identity::panel::naturalHeight;
    static constexpr int faceplateTop = 15; // the strip overlaps the faceplate's top 26 pixels
    static constexpr float minScale = identity::panel::minScale, maxScale = identity::panel::maxScale;
    static constexpr int minWidth = identity::panel::minWidth, minHeight = identity::panel::minHeight;
    static constexpr int maxWidth = identity::panel::maxWidth, maxHeight = identity::panel::maxHeight;
    static constexpr int tickIntervalMs = 16;
    static constexpr float meterFallDbPerSecond = 40.0f;
    static constexpr double longestTickSeconds = 0.1;

    // What a host's window adds around the panel (border, a bar of its own above it), allowed for
    // when the panel opens scaled to fit a screen.
    static constexpr int hostFrameWidth = 16, hostFrameHeight = 80;

    // The scale the window opens at: the stored one (clamped) when the saved state has one, else
    // the natural size or, where the screen's usable area is narrower, the largest that fits
    // (never below the smallest). An empty area (no display) opens at the natural size.
    static float openingScale (const juce::var& stored, juce::Rectangle<int> userArea);

    // The scale the panel is drawn at in a window of the given size: it fills the width unless
    // the height cannot hold it, never exceeding either (beyond a pixel of rounding) nor the
    // largest scale. Any other proportions leave a margin, which is painted in marginColour.
    static float scaleForSize (int width, int height);
    // The largest window's scale: maxScale, rounded up to whole pixels.
    static constexpr float largestScale() noexcept { return (float) maxWidth / (float) logicalWidth; }
    static constexpr juce::uint32 marginColour = 0xff0b1015;

    // Where the panel (strip and faceplate) lies in the window: centred in the margin, if any.
    juce::Rectangle<float> getPanelArea() const noexcept;
    float getPanelScale() const noexcept { return panelScale; }

    // The zoom steps of the panel's own menu (a right-click on the faceplate, the strip's empty
    // space or the margin), for hosts that cannot resize a plug-in's window themselves. Each
    // item's result is its percentage; the current one is ticked. Steps whose window would not
    // fit the screen the panel is on are shown but disabled.
    static constexpr std::array<int, 5> zoomPercents { 60, 75, 100, 125, 160 };
    juce::PopupMenu createZoomMenu() const;
    // Whether a zoom step's window, with the host's frame around it, fits `userArea` (a
    // display's usable area). The smallest step always does: there is nothing smaller to offer.
    // An empty area (no display) lets every step through.
    static bool zoomFits (int percent, juce::Rectangle<int> userArea);
    void showZoomMenu();
    // Sets the window to a zoom step (which asks the host to resize it); stored as a resize is.
    void zoomTo (int percent);

    Faceplate& getFaceplate() noexcept { return faceplate; }
    velmar::PresetBar& getPresetBar() noexcept { return presetBar; }
    LedLayer& getLedLayer() noexcept { return ledLayer; }
    Readout& getReadout() noexcept { return readout; }

private:
    // Keeps the panel's proportions. A single edge dragged makes the other side follow it; a
    // corner dragged, or a whole size given (a host's window), gets the largest panel that fits
    // inside it, where the framework's own choice follows the side that grew and can overrun
    // the other.
    class PanelConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;
    };

    // Presses anywhere in the window: those on the panel's surface (not on a control) open the
    // zoom menu when they ask for one, and park keyboard focus on the panel itself.
    struct SurfaceMouse : public juce::MouseListener
    {
        explicit SurfaceMouse (VelmarTwinAudioProcessorEditor& e) : editor (e) {}
        void mouseDown (const juce::MouseEvent&) override;
        VelmarTwinAudioProcessorEditor& editor;
    };

    void surfacePressed (const juce::MouseEvent&);
    void setUpKeyboardFocus();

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
    std::optional<juce::Point<int>> sizeOnceShown;
    float panelScale = 1.0f;
    bool modalWasOpen = false;
    PanelConstrainer panelConstrainer;
    SurfaceMouse surfaceMouse { *this };

    // The open zoom menu's window, closed with the editor so that it never outlives the
    // look-and-feel it draws with.
    juce::Component::SafePointer<juce::Component> zoomMenuWindow;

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
