#pragma once

#include <memory>

// Where the framework's messages are dispatched inside an LV2 host. While any instance lives and
// no panel is open, a thread of the framework's own runs them (the stereo link's mirroring and
// the presets' bookkeeping need it). While a panel is open, the host's UI thread runs them from
// its idle calls instead, so the panel is only ever touched on the thread the host draws it on.
namespace velmar::lv2
{
class MessageThreadHold
{
public:
    MessageThreadHold();
    ~MessageThreadHold();

private:
    struct Held;
    std::unique_ptr<Held> held;
};

class HostDrivenMessageLoop
{
public:
    HostDrivenMessageLoop();
    ~HostDrivenMessageLoop();

    // Dispatches every message waiting; called from the host's idle callback.
    void dispatchPending();

private:
    struct Held;
    std::unique_ptr<Held> held;
};
} // namespace velmar::lv2
