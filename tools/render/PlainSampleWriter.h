#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace velmar::render
{
// Writes the sample formats the framework's writers cannot: 32-bit integer WAV (theirs writes
// 32 bits only as float), 32-bit integer AIFF and 32-bit float AIFF (AIFF-C "fl32"; theirs stops
// at 24 bits). Plain files: the format chunk and the audio, no metadata. Samples arrive as the
// framework passes them to any writer: integers left-justified in 32 bits, floats as their bits.
class PlainSampleWriter : public juce::AudioFormatWriter
{
public:
    enum class Container
    {
        wav,
        aiff
    };

    // Takes ownership of `stream`, which must be able to seek back to its start.
    PlainSampleWriter (juce::OutputStream* stream, Container, double sampleRate, unsigned int numChannels,
                       bool isFloat);
    ~PlainSampleWriter() override;

    // True for the formats this writer is needed for.
    static bool handles (Container, int bitsPerSample, bool isFloat);

    bool write (const int** samplesToWrite, int numSamples) override;

private:
    void writeHeader();

    Container container;
    juce::int64 headerStart = 0, framesWritten = 0;
    bool failed = false;
    juce::MemoryBlock scratch;
};
} // namespace velmar::render
