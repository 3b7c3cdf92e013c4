/*
 * Turns the stop signals into a recorded number instead of an ended process, and wraps input
 * streams so that reads stop as soon as that number is set.
 */
#include "Interruption.h"

#include <csignal>

namespace velmar::render
{
namespace
{
// Only this flag is written in signal context; sig_atomic_t and volatile make that write visible
// to ordinary code.
volatile std::sig_atomic_t caught = 0;

// A later signal overwrites the number of an earlier one.
void recordSignal (int signal) { caught = signal; }
} // namespace

void catchInterruptions()
{
    struct sigaction action
    {};
    action.sa_handler = recordSignal;
    sigemptyset (&action.sa_mask);
    // Without SA_RESTART, a blocking call that a signal interrupts returns with EINTR instead of
    // resuming.
    action.sa_flags = 0;
    // With SIGPIPE caught, a write to a closed pipe fails instead of ending the process; the
    // run then stops as on Ctrl-C.
    for (const auto signal : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
        sigaction (signal, &action, nullptr);
}

int interruptingSignal() noexcept { return caught; }

InterruptibleStream::InterruptibleStream (std::unique_ptr<juce::InputStream> s) : source (std::move (s)) {}

std::unique_ptr<juce::InputStream> InterruptibleStream::open (const juce::File& file)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {};
    return std::make_unique<InterruptibleStream> (std::move (stream));
}

juce::int64 InterruptibleStream::getTotalLength() { return source->getTotalLength(); }

bool InterruptibleStream::isExhausted() { return interruptingSignal() != 0 || source->isExhausted(); }

int InterruptibleStream::read (void* dest, int numBytes)
{
    // Once a signal is recorded, every read yields 0 bytes, which a reader takes for the end of
    // the data.
    return interruptingSignal() != 0 ? 0 : source->read (dest, numBytes);
}

juce::int64 InterruptibleStream::getPosition() { return source->getPosition(); }

bool InterruptibleStream::setPosition (juce::int64 position) { return source->setPosition (position); }
} // namespace velmar::render
