#pragma once

#include <juce_core/juce_core.h>

namespace velmar::render
{
// What the chunks of a WAV (RIFF or RF64) or AIFF file declare, read from the header alone
// before the framework's readers see the file. Those readers trust the header: the WAV reader
// builds a speaker layout from the channel count before anyone can refuse the file (and for an
// extensible header with hundreds of channels steps past the end of its speaker list), and both
// allocate and walk metadata chunks at their declared size, so a few bytes claiming a gigabyte
// of cue points keep them busy for minutes.
struct AudioFileHeader
{
    // The largest channel count any format chunk declares; 0 for a file that is neither format.
    unsigned int channels = 0;

    // The first chunk other than the audio itself that claims to run past the end of the file;
    // empty when every chunk fits. The audio may: a recording cut short still reads.
    juce::String overlongChunk;

    // "WAV" or "AIFF" when the container is one of those, else empty.
    juce::String container;

    // How the format chunk says the samples are stored, in words for a message: "64-bit float",
    // "compressed ('ulaw')", "format tag 0x0002"; empty when there is no format chunk.
    juce::String sampleFormat;

    static AudioFileHeader read (juce::InputStream&);
};
} // namespace velmar::render
