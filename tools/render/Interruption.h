#pragma once

#include <juce_core/juce_core.h>

namespace velmar::render
{
// Ctrl-C (SIGINT), SIGTERM, a closed terminal (SIGHUP) and a closed pipe on the output (SIGPIPE)
// ask the render to stop rather than end the process on the spot, so that the half-written
// temporary output is removed and an existing output stays as it was. Install after the framework
// has started: it sets a SIGINT handler of its own that only records the key press.
void catchInterruptions();

// The signal that asked the render to stop, or 0.
int interruptingSignal() noexcept;

// The exit code a shell gives a process ended by `signal`: 128 + its number (129, 130, 141, 143).
inline int exitCodeForSignal (int signal) noexcept { return 128 + signal; }

// A stream that ends as soon as a signal asks the render to stop, so that a framework reader in a
// long step (walking a header, decoding a whole FLAC stream to count its samples) gives up within
// one read instead of finishing the step first.
class InterruptibleStream : public juce::InputStream
{
public:
    explicit InterruptibleStream (std::unique_ptr<juce::InputStream> source);

    // Null when the file cannot be opened.
    static std::unique_ptr<juce::InputStream> open (const juce::File&);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* dest, int numBytes) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64) override;

private:
    std::unique_ptr<juce::InputStream> source;
};
} // namespace velmar::render
