/*
 * Writes 32-bit sample frames into a WAV or AIFF container, writing the header once with zero
 * sizes and again at destruction with the real ones. The constructor records where the header
 * starts and writes it. Each write() appends interleaved frames in the container's byte order and
 * adds them to framesWritten. writeHeader sizes every chunk from framesWritten, and the destructor
 * seeks back to headerStart to rewrite it. Once a write fails, the writer stays failed and later
 * writes return false without writing.
 */
#include "PlainSampleWriter.h"

#include <cmath>

namespace velmar::render
{
namespace
{
// Every sample takes four bytes in both containers, integer or float.
constexpr int bytesPerSample = 4;

// Both containers count sizes in 32 bits; beyond that the file would need RF64 or a second file.
constexpr juce::int64 largestAudioBytes = 0xffffffffLL - 256;

// AIFF-C's name for big-endian 32-bit float samples, and the version stamp its FVER chunk carries.
constexpr const char* floatCompressionName = "32-bit floating point";
constexpr juce::uint32 aifcVersion1 = 0xA2805140;

// The 80-bit extended number AIFF stores its sample rate in.
void writeExtended (juce::OutputStream& out, double value)
{
    int exponent = 0;
    // Worked number: 44100 is about 0.673 × 2^16, so the exponent field is 16383 + 16 - 1 = 16398.
    // Because the fraction is at least 0.5, fraction × 2^64 has its top bit set, which is the
    // explicit integer bit this format keeps. A rate of zero or below writes all zeros.
    const auto fraction = std::frexp (value, &exponent); // value = fraction * 2^exponent, 0.5 <= fraction < 1
    const auto mantissa = (juce::uint64) std::ldexp (fraction, 64);
    out.writeShortBigEndian ((short) (value > 0.0 ? 16383 + exponent - 1 : 0));
    out.writeInt64BigEndian ((juce::int64) (value > 0.0 ? mantissa : 0));
}

juce::String formatNameOf (PlainSampleWriter::Container container)
{
    // This name goes to the base class as the writer's format name.
    return container == PlainSampleWriter::Container::wav ? "WAV file" : "AIFF file";
}
} // namespace

PlainSampleWriter::PlainSampleWriter (juce::OutputStream* stream, Container c, double rate, unsigned int channels,
                                      bool isFloat)
    : juce::AudioFormatWriter (stream, formatNameOf (c), rate, channels, 32), container (c)
{
    // Set before the first header, because writeHeader reads it to choose between plain AIFF and
    // AIFC with a float compression type.
    usesFloatingPointData = isFloat;
    // Remembered so that the destructor can seek back to the header even when the stream did not
    // begin at position 0.
    headerStart = output->getPosition();
    writeHeader();
}

PlainSampleWriter::~PlainSampleWriter()
{
    // The sizes are known only now; the base class then closes the stream.
    if (output->setPosition (headerStart))
        writeHeader();
    // Flushed whether or not the seek back succeeded; if it failed, the sizes written at the start
    // stay as they were.
    output->flush();
}

bool PlainSampleWriter::handles (Container c, int bits, bool isFloat)
{
    // Only 32 bits: WAV only as integers, and AIFF as integers or floats.
    return bits == 32 && (c == Container::aiff || ! isFloat);
}

void PlainSampleWriter::writeHeader()
{
    // Zero on the first call from the constructor. The cast fits because write() keeps the total
    // below largestAudioBytes.
    const auto audioBytes = (juce::uint32) (framesWritten * (juce::int64) numChannels * bytesPerSample);
    auto& out = *output;

    if (container == Container::wav)
    {
        out.write ("RIFF", 4);
        // The RIFF size counts everything after itself: "WAVE" (4), the fmt chunk header (8) and
        // body (16), the data chunk header (8) and the audio. writeInt writes little-endian, as
        // WAV needs.
        out.writeInt ((int) (4 + 8 + 16 + 8 + audioBytes));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1); // integer PCM
        out.writeShort ((short) numChannels);
        out.writeInt ((int) sampleRate);
        // The byte rate is rate × channels × 4, for example 48000 Hz stereo gives 384000; the
        // block align that follows is one frame, 8 bytes for stereo.
        out.writeInt ((int) sampleRate * (int) numChannels * bytesPerSample);
        out.writeShort ((short) (numChannels * bytesPerSample));
        out.writeShort (32);
        out.write ("data", 4);
        out.writeInt ((int) audioBytes);
        return;
    }

    const auto isFloat = usesFloatingPointData;
    // A Pascal string padded to an even length.
    const auto nameLength = (int) std::strlen (floatCompressionName);
    const auto nameBytes = 1 + nameLength + ((1 + nameLength) % 2);
    // The COMM body is 18 bytes: channels (2), frames (4), bits (2) and the 10-byte rate. AIFC
    // adds the 4-byte compression type and the padded name.
    const auto commLength = 18 + (isFloat ? 4 + nameBytes : 0);
    // The FORM size counts what follows it: the form type (4), the FVER chunk (12) when floats are
    // written, the COMM header and body, the SSND header (8), its offset and block size (8), and
    // the audio.
    const auto formLength = 4 + (isFloat ? 12 : 0) + 8 + commLength + 8 + 8 + (int) audioBytes;

    out.write ("FORM", 4);
    out.writeIntBigEndian (formLength);
    out.write (isFloat ? "AIFC" : "AIFF", 4);
    if (isFloat)
    {
        out.write ("FVER", 4);
        out.writeIntBigEndian (4);
        out.writeIntBigEndian ((int) aifcVersion1);
    }
    out.write ("COMM", 4);
    out.writeIntBigEndian (commLength);
    out.writeShortBigEndian ((short) numChannels);
    // AIFF counts frames here, not bytes.
    out.writeIntBigEndian ((int) framesWritten);
    out.writeShortBigEndian (32);
    writeExtended (out, sampleRate);
    if (isFloat)
    {
        out.write ("fl32", 4);
        out.writeByte ((char) nameLength);
        out.write (floatCompressionName, (size_t) nameLength);
        // The pad byte that keeps the Pascal string at an even length.
        if (nameBytes > 1 + nameLength)
            out.writeByte (0);
    }
    out.write ("SSND", 4);
    out.writeIntBigEndian (8 + (int) audioBytes);
    out.writeIntBigEndian (0); // offset
    out.writeIntBigEndian (0); // block size
}

bool PlainSampleWriter::write (const int** samples, int numSamples)
{
    // A failed writer stays failed. A call with no samples succeeds and writes nothing.
    if (failed || numSamples <= 0)
        return ! failed;

    const auto frameBytes = (size_t) numChannels * bytesPerSample;
    // The total after this call is checked first, so a block that would overflow the 32-bit sizes
    // is refused whole, nothing of it is written, and the writer stays failed.
    if ((framesWritten + numSamples) * (juce::int64) frameBytes > largestAudioBytes)
        return ! (failed = true);

    scratch.ensureSize ((size_t) numSamples * frameBytes);
    auto* bytes = static_cast<char*> (scratch.getData());
    const bool bigEndian = container == Container::aiff;

    for (int i = 0; i < numSamples; ++i)
        for (unsigned int c = 0; c < numChannels; ++c)
        {
            // A channel with no data pointer is written as zero.
            const auto word = (juce::uint32) (samples[c] != nullptr ? samples[c][i] : 0);
            auto* at = bytes + ((size_t) i * numChannels + c) * bytesPerSample;
            // Bytes are laid out by hand: 0x12345678 becomes 12 34 56 78 in AIFF (most significant
            // byte first) and 78 56 34 12 in WAV.
            for (int b = 0; b < bytesPerSample; ++b)
                at[b] = (char) ((word >> (8 * (bigEndian ? bytesPerSample - 1 - b : b))) & 0xff);
        }

    if (! output->write (bytes, (size_t) numSamples * frameBytes))
        return ! (failed = true);

    // Frames are counted only after the whole block is written, so the rewritten header never
    // claims audio that failed to reach the stream.
    framesWritten += numSamples;
    return true;
}
} // namespace velmar::render
