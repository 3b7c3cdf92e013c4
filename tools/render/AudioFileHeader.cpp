#include "AudioFileHeader.h"

namespace velmar::render
{
namespace
{
int chunkName (const char* name)
{
    return (int) juce::ByteOrder::littleEndianInt (name);
}

juce::String chunkText (int type)
{
    const auto bytes = juce::ByteOrder::swapIfBigEndian ((juce::uint32) type);
    juce::String text;
    for (int i = 0; i < 4; ++i)
    {
        const auto c = (char) ((bytes >> (8 * i)) & 0xff);
        text += juce::CharacterFunctions::isPrintable (c) ? juce::String::charToString (c) : juce::String ("?");
    }
    return text;
}

// The two formats differ in byte order and in the names of their format and audio chunks.
struct Layout
{
    bool bigEndian;
    int formatChunk, audioChunk;

    juce::uint32 readLength (juce::InputStream& in) const
    {
        return (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
    }

    unsigned int readChannels (juce::InputStream& in) const
    {
        return (juce::uint16) (bigEndian ? in.readShortBigEndian() : in.readShort());
    }
};
} // namespace

AudioFileHeader AudioFileHeader::read (juce::InputStream& input)
{
    AudioFileHeader header;

    const auto container = input.readInt();
    Layout layout {};
    if (container == chunkName ("RIFF") || container == chunkName ("RF64"))
        layout = { false, chunkName ("fmt "), chunkName ("data") };
    else if (container == chunkName ("FORM"))
        layout = { true, chunkName ("COMM"), chunkName ("SSND") };
    else
        return header;

    // RF64 leaves this size at -1 and keeps the real one in ds64; the walk then stops at the end
    // of the stream.
    const auto containerSize = layout.readLength (input);
    const auto fileEnd = input.getTotalLength();
    auto end = fileEnd;
    if (container != chunkName ("RF64"))
        end = juce::jmin (end, input.getPosition() + (juce::int64) containerSize);

    const auto form = input.readInt();
    if (form != chunkName ("WAVE") && form != chunkName ("AIFF") && form != chunkName ("AIFC"))
        return header;

    while (input.getPosition() + 8 <= end && ! input.isExhausted())
    {
        const auto type = input.readInt();
        const auto length = layout.readLength (input);
        const auto next = input.getPosition() + (juce::int64) length + (juce::int64) (length & 1);

        if (type != layout.audioChunk && input.getPosition() + (juce::int64) length > fileEnd)
        {
            header.overlongChunk = chunkText (type);
            break;
        }

        if (type == layout.formatChunk && length >= 4)
        {
            if (! layout.bigEndian)
                input.skipNextBytes (2);
            header.channels = juce::jmax (header.channels, layout.readChannels (input));
        }

        if (! input.setPosition (next))
            break;
    }

    return header;
}
} // namespace velmar::render
