/*
 * Decides, before the GUI framework starts, whether the program should answer and exit instead.
 * answerBeforeStart is the only entry point. It first scans the arguments for help or version and
 * prints them. Otherwise it requires a non-empty DISPLAY and then a real X connection to it,
 * probed through canOpenDisplay. It returns an exit code to stop with, or nothing to let the
 * normal start-up go on.
 */
#include "standalone/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include "ProductIdentity.h"

namespace velmar::standalone
{
namespace
{
std::string programName (const char* argv0)
{
    // A null or empty argv[0] falls back to the fixed product name, so help and error lines always
    // carry a name.
    if (argv0 == nullptr || *argv0 == '\0')
        return "velmar-twin";
    // Keeps only what follows the last '/', e.g. "/usr/bin/velmar-twin" gives "velmar-twin"; a
    // name without a slash is returned whole.
    const auto* slash = std::strrchr (argv0, '/');
    return slash != nullptr ? slash + 1 : argv0;
}

void printHelp (const std::string& name)
{
    std::printf ("Usage: %s [--help] [--version]\n"
                 "\n"
                 "Opens Velmar Twin, a two-channel compressor/limiter with a gate per channel, as a\n"
                 "window of its own that processes the sound card's input live. Options > Audio/MIDI\n"
                 "Settings chooses the device; the input stays muted until you unmute it there, so\n"
                 "that a microphone cannot feed back through the speakers. Settings and the panel's\n"
                 "state are kept in ~/.config/Velmar Twin.settings.\n"
                 "\n"
                 "It needs a desktop session (an X display, or XWayland under Wayland). For files,\n"
                 "use velmar-render; in a DAW, load the VST3 or LV2 plug-in.\n"
                 "\n"
                 "  -h, --help     show this text\n"
                 "  --version      show the version\n",
                 name.c_str());
}

// The framework loads Xlib at run time as well; asking it the same way needs no link to it.
bool canOpenDisplay (const char* name)
{
    // If the library cannot be loaded, the display counts as unreachable and the program exits
    // with 1.
    auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (xlib == nullptr)
        return false;

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    auto open = reinterpret_cast<OpenDisplay> (dlsym (xlib, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseDisplay> (dlsym (xlib, "XCloseDisplay"));

    bool opened = false;
    // Both symbols must resolve; the connection is opened only to prove it can be, then closed at
    // once.
    if (open != nullptr && close != nullptr)
        if (auto* display = open (name))
        {
            opened = true;
            close (display);
        }

    // Reached on every path once dlopen succeeded, so the library is unloaded whether or not the
    // display opened.
    dlclose (xlib);
    return opened;
}
} // namespace

std::optional<int> answerBeforeStart (int argc, char* argv[])
{
    // With argc 0, argv[0] is never read.
    const auto name = programName (argc > 0 ? argv[0] : nullptr);

    // Flags are checked before any display test so they work without one; the first of them wins,
    // and other arguments are ignored.
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "-h" || arg == "--help")
        {
            printHelp (name);
            return 0;
        }
        if (arg == "--version")
        {
            std::printf ("%s %s\n", name.c_str(), velmar::identity::version);
            return 0;
        }
    }

    const auto* display = std::getenv ("DISPLAY");
    // An empty DISPLAY is treated like an unset one.
    if (display == nullptr || *display == '\0')
    {
        std::fprintf (stderr, "%s: no display: set DISPLAY or run under a desktop session\n", name.c_str());
        return 1;
    }

    if (! canOpenDisplay (display))
    {
        std::fprintf (
            stderr, "%s: cannot open display '%s': set DISPLAY to a running X server or run under a desktop session\n",
            name.c_str(), display);
        return 1;
    }

    // Nothing to answer: main goes on to start the framework.
    return std::nullopt;
}
} // namespace velmar::standalone
