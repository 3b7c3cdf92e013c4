#include "HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <initializer_list>

namespace velmar::lv2test
{
namespace
{
XErrorHandler previousHandler = nullptr;
}

HostWindow::HostWindow()
{
    // The test runs keep the virtual display up between clients (Xvfb -noreset), so a connection
    // is there to be had even when the previous test's panel has just closed the last one.
    auto* connection = XOpenDisplay (nullptr);
    if (connection == nullptr)
        return;
    display = connection;

    // Hosts' toolkits (GTK, Qt) report an X error and go on; Xlib's own handler ends the process.
    // The framework asks after window-manager properties without checking that the atoms exist,
    // which they do not on a server with no window manager, and as a plug-in it leaves the
    // handling of such errors to the host.
    previousHandler = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    window = XCreateSimpleWindow (connection, DefaultRootWindow (connection), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow (connection, window);
    XSync (connection, False);
}

HostWindow::~HostWindow()
{
    auto* connection = static_cast<Display*> (display);
    if (connection == nullptr)
        return;
    if (window != 0)
        XDestroyWindow (connection, window);
    XCloseDisplay (connection);
    XSetErrorHandler (previousHandler);
}

void* HostWindow::parent() const { return reinterpret_cast<void*> (static_cast<uintptr_t> (window)); }

namespace
{
Window idOf (void* target) { return static_cast<Window> (reinterpret_cast<uintptr_t> (target)); }
} // namespace

void HostWindow::click (void* target, int x, int y, unsigned int button) const
{
    auto* connection = static_cast<Display*> (display);
    const auto to = idOf (target);
    XEvent event {};
    auto& b = event.xbutton;
    b.display = connection;
    b.window = to;
    b.root = DefaultRootWindow (connection);
    b.x = x;
    b.y = y;
    Window child = 0;
    XTranslateCoordinates (connection, to, b.root, x, y, &b.x_root, &b.y_root, &child);
    b.same_screen = True;
    b.button = button;
    for (const auto type : { ButtonPress, ButtonRelease })
    {
        b.type = type;
        b.state = type == ButtonRelease ? (Button1Mask << (button - 1)) : 0;
        XSendEvent (connection, to, False, NoEventMask, &event);
    }
    XSync (connection, False);
}

void HostWindow::key (void* target, const char* keysymName) const
{
    auto* connection = static_cast<Display*> (display);
    const auto to = idOf (target);
    XEvent event {};
    auto& k = event.xkey;
    k.display = connection;
    k.window = to;
    k.root = DefaultRootWindow (connection);
    k.same_screen = True;
    k.keycode = XKeysymToKeycode (connection, XStringToKeysym (keysymName));
    for (const auto type : { KeyPress, KeyRelease })
    {
        k.type = type;
        XSendEvent (connection, to, False, NoEventMask, &event);
    }
    XSync (connection, False);
}

void HostWindow::markManaged() const
{
    auto* connection = static_cast<Display*> (display);
    const auto wmState = XInternAtom (connection, "WM_STATE", False);
    const long normalState[] = { NormalState, 0 };
    XChangeProperty (connection, window, wmState, wmState, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (normalState), 2);
    XSync (connection, False);
}

int HostWindow::width() const
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (static_cast<Display*> (display), window, &attributes);
    return attributes.width;
}

int HostWindow::height() const
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (static_cast<Display*> (display), window, &attributes);
    return attributes.height;
}
} // namespace velmar::lv2test
