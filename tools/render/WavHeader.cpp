/*
 * Walks the chunk list of a RIFF or RF64 WAVE file using only the stream's own reads. read first
 * checks the "RIFF" or "RF64" tag and then "WAVE", and only then sets isWave. It then steps from
 * chunk to chunk by each declared length plus its pad byte, keeping the largest format channel
 * count and naming the first non-audio chunk that runs past the stream's end.
 */
#include "WavHeader.h"

namespace velmar::render
{
namespace
{
int chunkName (const char* name)
{
    // Names are turned into little-endian ints so that they compare directly with the stream's
    // readInt results.
    return (int) juce::ByteOrder::littleEndianInt (name);
}

juce::String chunkText (int type)
{
    // This rebuilds the four characters in file order and puts "?" in place of unprintable ones,
    // so a chunk name cannot carry control characters into a message.
    const auto bytes = juce::ByteOrder::swapIfBigEndian ((juce::uint32) type);
    juce::String text;
    for (int i = 0; i < 4; ++i)
    {
        const auto c = (char) ((bytes >> (8 * i)) & 0xff);
        text += juce::CharacterFunctions::isPrintable (c) ? juce::String::charToString (c) : juce::String ("?");
    }
    return text;
}
} // namespace

WavHeader WavHeader::read (juce::InputStream& input)
{
    WavHeader header;

    const auto riff = input.readInt();
    if (riff != chunkName ("RIFF") && riff != chunkName ("RF64"))
        return header;

    // RF64 leaves this size at -1 and keeps the real one in ds64; the walk then stops at the end
    // of the stream.
    const auto riffSize = (juce::uint32) input.readInt();
    const auto fileEnd = input.getTotalLength();
    auto end = fileEnd;
    if (riff == chunkName ("RIFF"))
        end = juce::jmin (end, input.getPosition() + (juce::int64) riffSize);

    if (input.readInt() != chunkName ("WAVE"))
        return header;

    header.isWave = true;

    while (input.getPosition() + 8 <= end && ! input.isExhausted())
    {
        const auto type = input.readInt();
        const auto length = (juce::uint32) input.readInt();
        // Odd-length chunks carry a pad byte: a chunk of length 5 read at position 20 makes next
        // 26.
        const auto next = input.getPosition() + (juce::int64) length + (juce::int64) (length & 1);

        if (type != chunkName ("data") && input.getPosition() + (juce::int64) length > fileEnd)
        {
            header.overlongChunk = chunkText (type);
            break;
        }

        // Needing four bytes makes sure the format tag, which is skipped, and the 16-bit channel
        // count both lie inside the chunk.
        if (type == chunkName ("fmt ") && length >= 4)
        {
            input.skipNextBytes (2);
            // Read as unsigned 16-bit, 0xffff gives 65535 rather than a negative count.
            header.channels = juce::jmax (header.channels, (unsigned int) (juce::uint16) input.readShort());
        }

        if (! input.setPosition (next))
            break;
    }

    return header;
}
} // namespace velmar::render
