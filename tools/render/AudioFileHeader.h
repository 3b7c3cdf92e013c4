#pragma once

#include <juce_core/juce_core.h>

namespace velmar::render
{
// What the chunks of a WAV (RIFF or RF64) or AIFF file, the metadata blocks of a FLAC file or the
// first page of an Ogg file declare, read from the header alone before the framework's readers
// see the file. Those readers trust the header: the WAV reader builds a speaker layout from the
// channel count before anyone can refuse the file (and for an extensible header with hundreds of
// channels steps past the end of its speaker list), the WAV and AIFF readers allocate and walk
// metadata chunks at their declared size, so a few bytes claiming a gigabyte of cue points keep
// them busy for minutes, and the FLAC and Ogg readers size their buffers by the channel count.
// The header also decides which reader sees the file at all.
struct AudioFileHeader
{
    // The largest channel count the header declares; 0 for a file of no format named below.
    unsigned int channels = 0;

    // Why the header cannot be trusted, in words that follow "is damaged: ": the first chunk or
    // metadata block other than the audio itself that claims to run past the end of the file
    // ("its 'cue ' chunk runs past the end of the file"; the audio may: a recording cut short
    // still reads), or more chunks than any real file has. Empty when the header holds together.
    juce::String damage;

    // "WAV" (RIFF or RF64), "AIFF", "FLAC" or "Ogg Vorbis"; "Ogg" for an Ogg file with other audio
    // in it; "W64" for a Sony Wave64 file, which is recognised only to be named; else empty.
    juce::String container;

    // How the header says the samples are stored, in words for a message: "64-bit float",
    // "compressed ('ulaw')", "compressed (IMA ADPCM, format tag 0x0011)", "24-bit integer",
    // "Opus audio"; empty when there is no format chunk, or for Ogg Vorbis.
    juce::String sampleFormat;

    // Where the first sample of a WAV or AIFF file's audio chunk lies, in bytes from the start of
    // the file; -1 when there is none. With the frame size it tells how much of the audio the
    // header declares is really there.
    juce::int64 audioStart = -1;

    // Where the eight bytes of a FLAC file's STREAMINFO that end in its 36-bit sample count lie;
    // -1 for other files.
    juce::int64 flacSampleCountAt = -1;

    static AudioFileHeader read (juce::InputStream&);
};
} // namespace velmar::render
