// The framework's X11 declarations are kept to this file (and the message loop's), so their
// macros never meet the rest of the plug-in's code.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_audio_processors/juce_audio_processors.h>

#include "lv2/WindowHints.h"

namespace velmar::lv2::windowhints
{
// Publishes size hints only for a resizable editor that has a native peer and an X display;
// otherwise it leaves the window alone. Every size is converted into the window's coordinates,
// scaled by the platform factor and rounded up. For example, at factor 2 a 400×300 window gives a
// natural size of 800×600.
void publish (juce::Component& window, juce::AudioProcessorEditor& editor)
{
    auto* peer = window.getPeer();
    auto* constrainer = editor.isResizable() ? editor.getConstrainer() : nullptr;
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || constrainer == nullptr || display == nullptr)
        return;

    const auto factor = (float) peer->getPlatformScaleFactor();
    const auto inWindow = [&] (int w, int h) {
        return (window.getLocalArea (&editor, juce::Rectangle<float> ((float) w, (float) h)) * factor)
            .getSmallestIntegerContainer();
    };
    const auto natural = (window.getLocalBounds().toFloat() * factor).getSmallestIntegerContainer();
    const auto smallest = inWindow (constrainer->getMinimumWidth(), constrainer->getMinimumHeight());
    const auto largest = inWindow (constrainer->getMaximumWidth(), constrainer->getMaximumHeight());

    // The X lock is held while the hints are allocated, set on the native window and freed.
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = juce::X11Symbols::getInstance();
    if (auto* hints = x11->xAllocSizeHints())
    {
        hints->flags = USSize | PMinSize | PMaxSize | PBaseSize;
        hints->width = hints->base_width = natural.getWidth();
        hints->height = hints->base_height = natural.getHeight();
        // The minimum is clamped so it is never larger than the current size and never below 1.
        // The maximum is never smaller than the current size, so the natural size always lies
        // within the published bounds.
        hints->min_width = juce::jmax (1, juce::jmin (smallest.getWidth(), natural.getWidth()));
        hints->min_height = juce::jmax (1, juce::jmin (smallest.getHeight(), natural.getHeight()));
        hints->max_width = juce::jmax (largest.getWidth(), natural.getWidth());
        hints->max_height = juce::jmax (largest.getHeight(), natural.getHeight());
        x11->xSetWMNormalHints (display, (::Window) peer->getNativeHandle(), hints);
        x11->xFree (hints);
    }
}

// Answers true whenever it cannot tell: no peer or display, a failed read, an empty property, or
// items that are not 32-bit.
bool inPlace (juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr)
        return true;

    juce::XWindowSystemUtilities::GetXProperty prop (display, (::Window) peer->getNativeHandle(), XA_WM_NORMAL_HINTS, 0,
                                                     18, false, XA_WM_SIZE_HINTS);
    // The first item of the property is its flags word. Only hints that still carry a minimum size
    // count as this code's own.
    return ! prop.success || prop.numItems == 0 || prop.actualFormat != 32
        || (reinterpret_cast<const long*> (prop.data)[0] & PMinSize) != 0;
}
} // namespace velmar::lv2::windowhints
