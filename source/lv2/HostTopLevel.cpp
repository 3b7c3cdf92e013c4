// The framework's X11 declarations are kept to this file, the size hints' and the message
// loop's, so their macros never meet the rest of the plug-in's code.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_audio_processors/juce_audio_processors.h>

#include "lv2/HostTopLevel.h"

#include <optional>

namespace velmar::lv2::hosttoplevel
{
namespace
{
struct Size
{
    int width = 0, height = 0;
};

std::optional<Size> sizeOf (::Display* display, ::Window w)
{
    XWindowAttributes attributes {};
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, w, &attributes) == 0)
        return std::nullopt;
    return Size { attributes.width, attributes.height };
}

// The top-level window the window manager manages (it carries WM_STATE) that holds `w`, if any.
::Window managedTopLevelOf (::Display* display, ::Window w)
{
    auto* x11 = juce::X11Symbols::getInstance();
    const auto wmState = x11->xInternAtom (display, "WM_STATE", True);
    if (wmState == None)
        return 0;

    while (w != 0)
    {
        juce::XWindowSystemUtilities::GetXProperty state (display, w, wmState, 0, 2, false, wmState);
        if (state.success && state.numItems > 0)
            return w;

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int numChildren = 0;
        if (x11->xQueryTree (display, w, &root, &parent, &children, &numChildren) == 0)
            return 0;
        if (children != nullptr)
            x11->xFree (children);
        w = parent == root ? 0 : parent;
    }
    return 0;
}
} // namespace

void followPanel (juce::Component& window, void* parent)
{
    auto* peer = window.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    if (peer == nullptr || display == nullptr || parent == nullptr)
        return;

    const auto factor = (float) peer->getPlatformScaleFactor();
    const auto wanted = (window.getLocalBounds().toFloat() * factor).getSmallestIntegerContainer();

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto parentWindow = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (parent));
    const auto given = sizeOf (display, parentWindow);
    if (! given.has_value() || (given->width == wanted.getWidth() && given->height == wanted.getHeight()))
        return;

    const auto topLevel = managedTopLevelOf (display, parentWindow);
    const auto topLevelSize = topLevel != 0 ? sizeOf (display, topLevel) : std::nullopt;
    if (! topLevelSize.has_value())
        return;

    // A request from a client other than the window's owner goes to the window manager, which
    // keeps to the host's own limits (its size hints), as it does when the user drags the frame.
    const auto width = juce::jmax (1, topLevelSize->width + wanted.getWidth() - given->width);
    const auto height = juce::jmax (1, topLevelSize->height + wanted.getHeight() - given->height);
    juce::X11Symbols::getInstance()->xResizeWindow (display, topLevel, (unsigned int) width, (unsigned int) height);
    juce::X11Symbols::getInstance()->xFlush (display);
}
} // namespace velmar::lv2::hosttoplevel
