#include "lv2/UiInstance.h"

#include <lv2/atom/atom.h>

#include "lv2/PluginInstance.h"
#include "lv2/WindowHints.h"

namespace velmar::lv2
{
UiInstance::UiInstance (PluginInstance& pluginToShow, const Host& hostFeatures)
    : plugin (pluginToShow), host (hostFeatures)
{
    auto& processor = plugin.getProcessor();
    portOfParameterIndex.assign ((size_t) processor.getParameters().size(), ports::count);
    const auto entries = params::all();
    for (size_t i = 0; i < entries.size(); ++i)
        if (auto* parameter = processor.getParameterState().getParameter (entries[i].id))
            portOfParameterIndex[(size_t) parameter->getParameterIndex()] = ports::firstParameter + (uint32_t) i;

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

    processor.addListener (this);
    if (plugin.takeHostPortsBehind())
        writeAllPorts();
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

void UiInstance::idle()
{
    messageLoop.dispatchPending();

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
        requestResize();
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

// Changes made on this thread are the panel's own, a preset's it loaded, or the stereo link's:
// the host must hear of them. The host's own changes arrive from its ports on the audio thread,
// and are not sent back to it.
void UiInstance::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
        && juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread())
        writePort (parameterIndex, newValue);
}

void UiInstance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    if (host.touch != nullptr && juce::isPositiveAndBelow (parameterIndex, (int) portOfParameterIndex.size()))
        if (const auto port = portOfParameterIndex[(size_t) parameterIndex]; port != ports::count)
            host.touch->touch (host.touch->handle, port, true);
}

void UiInstance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (host.touch != nullptr && juce::isPositiveAndBelow (parameterIndex, (int) portOfParameterIndex.size()))
        if (const auto port = portOfParameterIndex[(size_t) parameterIndex]; port != ports::count)
            host.touch->touch (host.touch->handle, port, false);
}

void UiInstance::writePort (int parameterIndex, float normalisedValue)
{
    if (host.write == nullptr || ! juce::isPositiveAndBelow (parameterIndex, (int) portOfParameterIndex.size()))
        return;
    const auto port = portOfParameterIndex[(size_t) parameterIndex];
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (plugin.getProcessor().getParameters()[parameterIndex]);
    if (port == ports::count || parameter == nullptr)
        return;

    const auto plain = parameter->convertFrom0to1 (normalisedValue);
    host.write (host.controller, port, sizeof (float), 0, &plain);
}

void UiInstance::writeAllPorts()
{
    for (auto* parameter : plugin.getProcessor().getParameters())
        writePort (parameter->getParameterIndex(), parameter->getValue());
}
} // namespace velmar::lv2
