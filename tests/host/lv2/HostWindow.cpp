#include "HostWindow.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace velmar::lv2test
{
namespace
{
XErrorHandler previousHandler = nullptr;
}

HostWindow::HostWindow()
{
    // A server resets when its last client leaves, and refuses connections meanwhile: the
    // previous test's panel may just have closed the last one.
    Display* connection = nullptr;
    for (int attempt = 0; attempt < 200 && connection == nullptr; ++attempt)
        if ((connection = XOpenDisplay (nullptr)) == nullptr)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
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
