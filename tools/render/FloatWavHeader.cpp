/*
 * Checks that a file has exactly the layout the framework's float WAV writer leaves (RIFF and
 * WAVE, a 52-byte JUNK chunk at offset 12, then a 16-byte fmt chunk whose format tag is 3), then
 * walks the chunks after it to the 'data' chunk to count the frames. It then overwrites the span
 * from the JUNK chunk to the end of the old fmt chunk with a shorter JUNK, an 18-byte fmt and a
 * 'fact' chunk of the same total length, so nothing after that span moves.
 */
#include "FloatWavHeader.h"

namespace velmar::render
{
namespace
{
// The framework's layout: RIFF header, padding, 16-byte format chunk, then the rest.
constexpr int paddingAt = 12, paddingLength = 52, formatAt = paddingAt + 8 + paddingLength, formatLength = 16;
// 72 + 8 + 16 - 12 = 84 bytes, from offset 12 to the end of the old format chunk at offset 96.
constexpr int rewrittenBytes = formatAt + 8 + formatLength - paddingAt;

// Ours: shorter padding, the 18-byte format chunk and the 'fact' chunk, ending where theirs did.
constexpr int newFormatLength = 18, factLength = 4;
// 84 - 8 - 26 - 12 = 38 bytes of padding, so the three new chunks fill exactly those 84 bytes; the
// length must be even because RIFF pads chunk bodies to even sizes.
constexpr int newPaddingLength = rewrittenBytes - 8 - (8 + newFormatLength) - (8 + factLength);
static_assert (newPaddingLength >= 0 && newPaddingLength % 2 == 0);

constexpr unsigned int wavFloat = 3;

bool isChunk (const char* bytes, const char* name) { return std::memcmp (bytes, name, 4) == 0; }

juce::uint32 readWord (const char* bytes) { return juce::ByteOrder::littleEndianInt (bytes); }
unsigned int readShort (const char* bytes) { return juce::ByteOrder::littleEndianShort (bytes); }
} // namespace

bool completeFloatWavHeader (const juce::File& file)
{
    juce::MemoryBlock head;
    juce::int64 frames = -1;
    {
        juce::FileInputStream in (file);
        if (! in.openedOk()
            || in.readIntoMemoryBlock (head, formatAt + 8 + formatLength) != (size_t) (formatAt + 8 + formatLength))
            return false;

        const auto* bytes = static_cast<const char*> (head.getData());
        if (! isChunk (bytes, "RIFF") || ! isChunk (bytes + 8, "WAVE") || ! isChunk (bytes + paddingAt, "JUNK")
            || readWord (bytes + paddingAt + 4) != (juce::uint32) paddingLength || ! isChunk (bytes + formatAt, "fmt ")
            || readWord (bytes + formatAt + 4) != (juce::uint32) formatLength
            || readShort (bytes + formatAt + 8) != wavFloat)
            return false;

        // Bytes per sample frame, 12 bytes into the format body; zero would make the frame count
        // below a division by zero.
        const auto blockAlign = readShort (bytes + formatAt + 8 + 12);
        if (blockAlign == 0)
            return false;

        // The metadata chunks the writer puts between the format and the audio.
        for (auto at = (juce::int64) formatAt + 8 + formatLength; in.setPosition (at) && ! in.isExhausted();)
        {
            char chunk[8];
            if (in.read (chunk, 8) != 8)
                return false;
            const auto length = (juce::int64) readWord (chunk + 4);
            if (isChunk (chunk, "data"))
            {
                // For example, a stereo float file has a block align of 8, so a 384000-byte data
                // chunk holds 48000 frames.
                frames = length / blockAlign;
                break;
            }
            // A chunk of odd length is followed by one pad byte, which the step skips too.
            at += 8 + length + (length & 1);
        }
    }

    // The walk reached the end of the file without meeting a 'data' chunk.
    if (frames < 0)
        return false;

    const auto* format = static_cast<const char*> (head.getData()) + formatAt + 8;
    juce::MemoryOutputStream rewritten;
    rewritten.write ("JUNK", 4);
    rewritten.writeInt (newPaddingLength);
    rewritten.writeRepeatedByte (0, (size_t) newPaddingLength);
    rewritten.write ("fmt ", 4);
    rewritten.writeInt (newFormatLength);
    rewritten.write (format, formatLength);
    rewritten.writeShort (0); // cbSize: no extension
    rewritten.write ("fact", 4);
    rewritten.writeInt (factLength);
    // The fact field holds 32 bits, so a longer count is clamped to its largest value.
    rewritten.writeInt ((int) juce::jmin (frames, (juce::int64) 0xffffffff));
    jassert (rewritten.getDataSize() == (size_t) rewrittenBytes);

    // Opening an existing file here does not truncate it, and seeking to offset 12 overwrites only
    // the 84 rewritten bytes.
    juce::FileOutputStream out (file);
    return out.openedOk() && out.setPosition (paddingAt) && out.write (rewritten.getData(), rewritten.getDataSize())
        && (out.flush(), out.getStatus().wasOk());
}
} // namespace velmar::render
