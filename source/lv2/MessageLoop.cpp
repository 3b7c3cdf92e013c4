// The framework's message-thread classes need its X11 declarations, which are kept to this file
// (and the window hints' and the host window's) so their macros never meet the rest of the plug-in's code.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include "lv2/MessageLoop.h"

namespace velmar::lv2
{
struct MessageThreadHold::Held
{
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

MessageThreadHold::MessageThreadHold() : held (std::make_unique<Held>()) {}
MessageThreadHold::~MessageThreadHold() = default;

struct HostDrivenMessageLoop::Held
{
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};

HostDrivenMessageLoop::HostDrivenMessageLoop() : held (std::make_unique<Held>()) {}
HostDrivenMessageLoop::~HostDrivenMessageLoop() = default;

void HostDrivenMessageLoop::dispatchPending() { held->loop->processPendingEvents(); }
} // namespace velmar::lv2
