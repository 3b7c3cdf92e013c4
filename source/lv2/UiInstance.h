#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <array>
#include <optional>

#include "lv2/MessageLoop.h"
#include "lv2/Ports.h"

namespace velmar::lv2
{
class PluginInstance;

// The panel in the window an LV2 host gives it, reaching the plug-in through instance access.
// Values the host sets reach the panel through the parameters, which the plug-in sets from its
// ports in every run and from the host's port events, so the panel follows the host with the
// engine stopped too. Every value the plug-in holds that the host's port does not (one the panel set, a
// preset it loaded, the stereo link's mirroring, a restored session from a release without
// ports) is written to the port from the host's idle calls, so the host's own view and its
// automation follow; a gesture on the panel is a touch of the port for hosts that take one.
class UiInstance : private juce::Component, private juce::ComponentListener, private juce::AudioProcessorListener
{
public:
    struct Host
    {
        LV2UI_Write_Function write = nullptr;
        LV2UI_Controller controller = nullptr;
        void* parentWindow = nullptr;
        const LV2UI_Resize* resize = nullptr;
        const LV2UI_Touch* touch = nullptr;
        const LV2_URID_Map* map = nullptr;
        std::optional<float> scaleFactor;
    };

    UiInstance (PluginInstance& plugin, const Host& host);
    ~UiInstance() override;

    LV2UI_Widget getWidget();

    int hostResized (int width, int height);
    // The host's port_event: a control port's value, which the panel follows with or without audio.
    void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer);
    void idle();
    // The options interface: the host's scale factor, as a float.
    uint32_t getOptions (LV2_Options_Option* wanted);
    uint32_t setOptions (const LV2_Options_Option* given);

private:
    void resized() override;
    void paint (juce::Graphics&) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    void tellHostOfHeldValues();
    void touch (int parameterIndex, bool grabbed);
    void requestResize();
    bool isScaleFactor (const LV2_Options_Option&) const;

    HostDrivenMessageLoop messageLoop; // first: the panel is made on the thread it makes current
    PluginInstance& plugin;
    Host host;
    // Per control port, the value last written and the host's value it was written over: until
    // the host's port changes, the same value is not written again.
    struct Written
    {
        float value, over;
    };
    std::array<std::optional<Written>, ports::numParameters> written;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool hostRequestedResize = false;
    int idleCallsSinceHintsChecked = 0;
    // When the host is next checked for having brought its window to a size the panel asked for
    // (a zoom step, the panel's corner), in the framework's millisecond counter.
    std::optional<juce::uint32> checkHostFollowedAt;
    static constexpr juce::uint32 hostFollowMs = 250;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UiInstance)
};
} // namespace velmar::lv2
