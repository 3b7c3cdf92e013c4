#include "HostWindow.h"

#include <X11/Xlib.h>

#include <cstdint>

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
} // namespace velmar::lv2test
