#pragma once

namespace velmar::render
{
// Ctrl-C (SIGINT) and SIGTERM ask the render to stop rather than end the process on the spot, so
// that the half-written temporary output is removed and an existing output stays as it was.
// Install after the framework has started: it sets a SIGINT handler of its own that only
// records the key press.
void catchInterruptions();

// The signal that asked the render to stop, or 0.
int interruptingSignal() noexcept;

// The exit code a shell gives a process ended by `signal`: 128 + its number (130, 143).
inline int exitCodeForSignal (int signal) noexcept { return 128 + signal; }
} // namespace velmar::render
