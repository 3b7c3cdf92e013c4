#include "Interruption.h"

#include <csignal>

namespace velmar::render
{
namespace
{
volatile std::sig_atomic_t caught = 0;

void recordSignal (int signal) { caught = signal; }
} // namespace

void catchInterruptions()
{
    struct sigaction action
    {};
    action.sa_handler = recordSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = 0;
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

int interruptingSignal() noexcept { return caught; }
} // namespace velmar::render
