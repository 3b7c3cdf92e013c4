// Every file the renderer opens by the user's say-so goes through two readers before the
// plug-in loads: the saved-state reader (--state) and the audio reader (INPUT, --sidechain).
// Each must turn any file into either a usable result or a one-line reason, and audio it
// accepts must read block by block without a crash.

#include "FuzzSupport.h"
#include "SavedState.h"
#include "SignalSource.h"

namespace velmar::fuzz
{
int renderInputFile (const uint8_t* data, size_t size)
{
    static const ScratchFolder scratch ("velmar-fuzz-render-");
    const auto file = scratch.folder.getChildFile ("input");
    file.replaceWithData (data, size);

    render::SavedState state;
    if (const auto read = state.read (file); read.failed() && read.getErrorMessage().isEmpty())
        fail ("a state refused without a reason");

    juce::String error;
    auto source = render::SignalSource::open (file, "input", error);
    if (source == nullptr)
    {
        if (error.isEmpty())
            fail ("an audio file refused without a reason");
        return 0;
    }

    if (source->getNumChannels() < 1 || source->getNumChannels() > 2 || ! (source->getSampleRate() > 0.0)
        || source->getLength() <= 0)
        fail ("accepted audio of " + source->describe());

    // A header may claim hours of audio; a few blocks show the reader copes, past the end too.
    juce::AudioBuffer<float> buffer (2, 1024);
    for (juce::int64 position = 0; position < 8 * 1024; position += 1024)
        source->read (buffer, 0, position, 1024);
    source->read (buffer, 0, juce::jmax ((juce::int64) 0, source->getLength() - 10), 1024);
    return 0;
}
} // namespace velmar::fuzz

#if VELMAR_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return velmar::fuzz::renderInputFile (data, size);
}
#endif
