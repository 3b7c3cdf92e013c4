#pragma once

#include <juce_core/juce_core.h>

namespace velmar::render
{
// What the chunks of a RIFF or RF64 WAVE file declare, read from the header alone before the
// framework's WAV reader sees the file. That reader trusts the header: it builds a speaker layout
// from the channel count before anyone can refuse the file (and for an extensible header with
// hundreds of channels steps past the end of its speaker list), and it allocates and walks
// metadata chunks at their declared size, so a few bytes claiming a gigabyte of cue points keep
// it busy for minutes.
struct WavHeader
{
    bool isWave = false;

    // The largest channel count any format chunk declares.
    unsigned int channels = 0;

    // The first chunk other than the audio itself that claims to run past the end of the file;
    // empty when every chunk fits. The audio may: a recording cut short still reads.
    juce::String overlongChunk;

    static WavHeader read (juce::InputStream&);
};
} // namespace velmar::render
