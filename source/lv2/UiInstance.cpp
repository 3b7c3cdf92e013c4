#include "lv2/UiInstance.h"

#include <lv2/atom/atom.h>

#include <cmath>

#include "lv2/HostTopLevel.h"
#include "lv2/PluginInstance.h"
#include "lv2/WindowHints.h"

namespace velmar::lv2
{
UiInstance::UiInstance (PluginInstance& pluginToShow, const Host& hostFeatures)
    : plugin (pluginToShow), host (hostFeatures)
{
    auto& processor = plugin.getProcessor();
    editor.reset (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return;

    const auto bounds = getLocalArea (editor.get(), editor->getLocalBounds());
    setSize (bounds.getWidth(), bounds.getHeight());
    addAndMakeVisible (*editor);
    setOpaque (true);
    setVisible (false);
    addToDesktop (0, host.parentWindow);
    editor->addComponentListener (this);
    setVisible (true);

    editor->setScaleFactor (host.scaleFactor.value_or (1.0f));
    requestResize();
    windowhints::publish (*this, *editor);

    // The panel's gestures become touches of the host's ports. What the ports lack is written
    // from the first idle call on: hosts take writes only once the UI they create is in place.
    processor.addListener (this);
}

UiInstance::~UiInstance()
{
    auto& processor = plugin.getProcessor();
    processor.removeListener (this);
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        processor.editorBeingDeleted (editor.get());
    }
}

LV2UI_Widget UiInstance::getWidget() { return editor != nullptr ? getWindowHandle() : nullptr; }

int UiInstance::hostResized (int width, int height)
{
    const juce::ScopedValueSetter<bool> scope (hostRequestedResize, true);
    setSize (width, height);
    return 0;
}

void UiInstance::portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    if (format == 0 && size == sizeof (float) && buffer != nullptr && ports::isParameter (port))
        plugin.hostPortChanged (port - ports::firstParameter, *static_cast<const float*> (buffer));
}

void UiInstance::idle()
{
    messageLoop.dispatchPending();
    tellHostOfHeldValues();

    // A host that has not followed a size asked of it by now is not going to: its window is
    // brought to the panel's size through the window manager instead.
    if (checkHostFollowedAt.has_value() && juce::Time::getMillisecondCounter() >= *checkHostFollowedAt)
    {
        checkHostFollowedAt.reset();
        hosttoplevel::followPanel (*this, host.parentWindow);
    }

    // The window's size hints are rewritten by the framework whenever it recreates its backing
    // image, without any change of size; a few times a second they are put back.
    if (editor != nullptr && ++idleCallsSinceHintsChecked >= 15)
    {
        idleCallsSinceHintsChecked = 0;
        if (! windowhints::inPlace (*this))
            windowhints::publish (*this, *editor);
    }
}

bool UiInstance::isScaleFactor (const LV2_Options_Option& option) const
{
    return host.map != nullptr && option.context == LV2_OPTIONS_INSTANCE && option.subject == 0
        && option.key == host.map->map (host.map->handle, LV2_UI__scaleFactor);
}

uint32_t UiInstance::getOptions (LV2_Options_Option* wanted)
{
    for (auto* o = wanted; o != nullptr && o->key != 0; ++o)
        if (isScaleFactor (*o) && host.scaleFactor.has_value())
        {
            o->type = host.map->map (host.map->handle, LV2_ATOM__Float);
            o->size = sizeof (float);
            o->value = &*host.scaleFactor;
        }
    return LV2_OPTIONS_SUCCESS;
}

uint32_t UiInstance::setOptions (const LV2_Options_Option* given)
{
    for (auto* o = given; o != nullptr && o->key != 0; ++o)
        if (isScaleFactor (*o) && o->type == host.map->map (host.map->handle, LV2_ATOM__Float)
            && o->size == sizeof (float) && o->value != nullptr)
        {
            host.scaleFactor = *static_cast<const float*> (o->value);
            if (editor != nullptr)
            {
                editor->setScaleFactor (*host.scaleFactor);
                requestResize();
            }
        }
    return LV2_OPTIONS_SUCCESS;
}

void UiInstance::resized()
{
    const juce::ScopedValueSetter<bool> scope (hostRequestedResize, true);
    if (editor != nullptr)
    {
        // The host sets one whole size; it is not an edge being dragged. Guessing edges from the
        // sides that changed made an editor that keeps its proportions follow one side and overrun
        // the other, which the window then cut off.
        const auto area = editor->getLocalArea (this, getLocalBounds());
        const juce::Rectangle<int> wanted { area.getWidth(), area.getHeight() };
        if (auto* constrainer = editor->getConstrainer())
            constrainer->setBoundsForComponent (editor.get(), wanted, false, false, false, false);
        else
            editor->setBounds (wanted);

        // The framework has just rewritten the window's size hints along with its size.
        windowhints::publish (*this, *editor);
    }
}

void UiInstance::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }

void UiInstance::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! hostRequestedResize && wasResized)
    {
        requestResize();
        checkHostFollowedAt = juce::Time::getMillisecondCounter() + hostFollowMs;
    }
}

void UiInstance::requestResize()
{
    if (editor == nullptr)
        return;
    const auto bounds = getLocalArea (editor.get(), editor->getLocalBounds());
    if (host.resize != nullptr && host.resize->ui_resize != nullptr)
        host.resize->ui_resize (host.resize->handle, bounds.getWidth(), bounds.getHeight());
    setSize (bounds.getWidth(), bounds.getHeight());
    repaint();
}

void UiInstance::tellHostOfHeldValues()
{
    if (host.write == nullptr)
        return;

    for (uint32_t i = 0; i < ports::numParameters; ++i)
    {
        auto* parameter = plugin.getParameter (i);
        if (parameter == nullptr)
            continue;

        // Both as the parameter holds them: a host's value between two steps is the step.
        const auto held = parameter->convertFrom0to1 (parameter->getValue());
        const auto hostValue = plugin.getHostValue (i);
        const auto hostHeld = parameter->convertFrom0to1 (parameter->convertTo0to1 (hostValue));
        if (std::abs (held - hostHeld) <= 1.0e-6f * juce::jmax (1.0f, std::abs (held)))
            continue;
        if (const auto& w = written[i]; w.has_value() && w->value == held && w->over == hostValue)
            continue;

        host.write (host.controller, ports::firstParameter + i, sizeof (float), 0, &held);
        written[i] = Written { held, hostValue };
    }
}

void UiInstance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    touch (parameterIndex, true);
}

void UiInstance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    // The gesture's last value reaches the port before the port is let go.
    tellHostOfHeldValues();
    touch (parameterIndex, false);
}

void UiInstance::touch (int parameterIndex, bool grabbed)
{
    if (host.touch != nullptr)
        if (const auto port = plugin.controlPortOf (parameterIndex))
            host.touch->touch (host.touch->handle, *port, grabbed);
}
} // namespace velmar::lv2
