#pragma once

// A window of the host's own on its own connection to the X display: what an X11 host hands an
// embedded UI as its parent. While it lives, X errors are passed over as hosts' toolkits do. Xlib
// stays inside HostWindow.cpp, so its macros (Bool, Status, None) never meet the tests' code.

namespace velmar::lv2test
{
class HostWindow
{
public:
    HostWindow(); // on the display $DISPLAY names; see valid()
    ~HostWindow();
    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    bool valid() const { return window != 0; }

    // The window as ui:parent carries it: its X id in a pointer.
    void* parent() const;

    // Input as the X server delivers it to `target` (a UI's widget, an X id in a pointer), sent on
    // the host's connection: a press and release of mouse `button` at (x, y) in the target's own
    // coordinates, or a press and release of the key `keysymName` names ("Down", "Return").
    void click (void* target, int x, int y, unsigned int button) const;
    void key (void* target, const char* keysymName) const;

    // Marks the window as a window manager marks the top-level windows it manages (WM_STATE), as
    // a host's own window is marked on a desktop.
    void markManaged() const;
    // The window's size now, as the X server has it.
    int width() const;
    int height() const;

private:
    void* display = nullptr;
    unsigned long window = 0;
};
} // namespace velmar::lv2test
