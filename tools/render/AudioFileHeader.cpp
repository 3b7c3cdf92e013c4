#include "AudioFileHeader.h"

#include <map>

namespace velmar::render
{
namespace
{
int chunkName (const char* name) { return (int) juce::ByteOrder::littleEndianInt (name); }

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

    unsigned int readShort (juce::InputStream& in) const
    {
        return (juce::uint16) (bigEndian ? in.readShortBigEndian() : in.readShort());
    }
};

// WAV's format tags for integer and float samples; an extensible header carries the real one
// in the first two bytes of its sub-format.
constexpr unsigned int wavInteger = 1, wavFloat = 3, wavExtensible = 0xfffe;

// The encodings a user is most likely to meet, by name; every other tag is some compressed or
// proprietary encoding too, named by its number alone.
juce::String wavEncodingName (unsigned int tag)
{
    switch (tag)
    {
        case 0x0002: return "MS ADPCM";
        case 0x0006: return "A-law";
        case 0x0007: return "mu-law";
        case 0x0011: return "IMA ADPCM";
        case 0x0031: return "GSM 6.10";
        case 0x0050: return "MPEG";
        case 0x0055: return "MPEG Layer 3";
        default: return {};
    }
}

juce::String wavSampleFormat (unsigned int tag, unsigned int bits)
{
    if (tag == wavInteger)
        return juce::String (bits) + "-bit integer";
    if (tag == wavFloat)
        return juce::String (bits) + "-bit float";

    const auto name = wavEncodingName (tag);
    return "compressed (" + (name.isEmpty() ? juce::String() : name + ", ") + "format tag 0x"
        + juce::String::toHexString ((int) tag).paddedLeft ('0', 4) + ")";
}

juce::String aiffSampleFormat (int compression, unsigned int bits)
{
    if (compression == 0 || compression == chunkName ("NONE") || compression == chunkName ("twos")
        || compression == chunkName ("sowt"))
        return juce::String (bits) + "-bit integer";
    if (compression == chunkName ("fl32") || compression == chunkName ("FL32"))
        return "32-bit float";
    if (compression == chunkName ("fl64") || compression == chunkName ("FL64"))
        return "64-bit float";
    return "compressed ('" + chunkText (compression) + "')";
}

juce::String flacBlockName (int type)
{
    static const char* const names[] = { "STREAMINFO",     "PADDING",  "APPLICATION", "SEEKTABLE",
                                         "VORBIS_COMMENT", "CUESHEET", "PICTURE" };
    return type < (int) std::size (names) ? juce::String (names[type]) : "type " + juce::String (type);
}

juce::String overlong (const juce::String& what) { return "its " + what + " runs past the end of the file"; }

// No real WAV or AIFF file has more; a walk through thousands of tiny chunks is a file made to
// keep every reader busy.
constexpr int mostChunks = 4096;

// A Wave64 file opens with the GUID of its "riff" chunk.
bool isWave64 (juce::InputStream& input)
{
    const unsigned char riffGuid[] = { 'r',  'i',  'f',  'f',  0x2e, 0x91, 0xcf, 0x11,
                                       0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00 };
    unsigned char start[sizeof (riffGuid)] = {};
    input.setPosition (0);
    return input.read (start, (int) sizeof (start)) == (int) sizeof (start)
        && std::memcmp (start, riffGuid, sizeof (riffGuid)) == 0;
}

// RF64 keeps the sizes that do not fit in 32 bits in its 'ds64' chunk, the first after "WAVE":
// the container's, the audio's, and those of any other chunk in a table after them. A chunk
// whose own size field reads 0xffffffff has its real size there.
struct Ds64Sizes
{
    juce::int64 container = -1;
    std::map<int, juce::int64> chunks;

    // The chunk's size: its own field, or the one ds64 gives for it (never a negative one, which
    // would walk the file backwards).
    juce::int64 sizeOf (int type, juce::uint32 field) const
    {
        if (field != 0xffffffffu)
            return (juce::int64) field;
        const auto found = chunks.find (type);
        return found != chunks.end() && found->second >= 0 ? found->second : (juce::int64) field;
    }

    static Ds64Sizes read (juce::InputStream& in, juce::uint32 length)
    {
        Ds64Sizes sizes;
        if (length < 28)
            return sizes;
        sizes.container = in.readInt64();
        sizes.chunks[chunkName ("data")] = in.readInt64();
        in.skipNextBytes (8); // the sample count, which the format chunk already tells
        // The table is read only as far as the chunk, the file and the walk's own limit go: its
        // count and the chunk's length are the file's word, and a damaged one could name billions.
        const auto tableLength = (juce::int64) (juce::uint32) in.readInt();
        for (juce::int64 i = 0;
             i < tableLength && i < mostChunks && 28 + 12 * (i + 1) <= (juce::int64) length && ! in.isExhausted(); ++i)
        {
            const auto type = in.readInt();
            sizes.chunks[type] = in.readInt64();
        }
        return sizes;
    }
};

juce::uint32 readBigEndian (juce::InputStream& in, int bytes)
{
    juce::uint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | (juce::uint8) in.readByte();
    return value;
}

// "fLaC", optionally behind an ID3v2 tag, then metadata blocks, the first of them STREAMINFO.
void readFlac (juce::InputStream& input, AudioFileHeader& header)
{
    input.setPosition (0);
    char magic[4] = {};
    input.read (magic, 4);

    if (std::memcmp (magic, "ID3", 3) == 0)
    {
        input.skipNextBytes (1); // the rest of the version
        const auto flags = (juce::uint8) input.readByte();
        juce::uint32 size = 0;
        for (int i = 0; i < 4; ++i)
            size = (size << 7) | ((juce::uint8) input.readByte() & 0x7f);
        const auto footer = (flags & 0x10) != 0 ? 10 : 0;
        if (! input.setPosition (10 + (juce::int64) size + footer))
            return;
        input.read (magic, 4);
    }

    if (std::memcmp (magic, "fLaC", 4) != 0)
        return;
    header.container = "FLAC";

    const auto fileEnd = input.getTotalLength();
    for (int block = 0; block < 4096 && input.getPosition() + 4 <= fileEnd; ++block)
    {
        const auto flags = (juce::uint8) input.readByte();
        const auto type = flags & 0x7f;
        const auto length = readBigEndian (input, 3);
        const auto next = input.getPosition() + (juce::int64) length;

        if (next > fileEnd)
        {
            header.damage = overlong (flacBlockName (type) + " block");
            return;
        }

        if (type == 0 && length >= 18)
        {
            input.skipNextBytes (10); // block and frame sizes
            header.flacSampleCountAt = input.getPosition();
            const auto packed = ((juce::uint64) readBigEndian (input, 4) << 32) | readBigEndian (input, 4);
            header.channels = (unsigned int) ((packed >> 41) & 0x7) + 1;
            header.sampleFormat = juce::String ((int) ((packed >> 36) & 0x1f) + 1) + "-bit integer";
        }

        if ((flags & 0x80) != 0 || ! input.setPosition (next))
            return;
    }
}

// "OggS", the page's header and segment table, then the first packet, which names the codec.
void readOgg (juce::InputStream& input, AudioFileHeader& header)
{
    input.setPosition (26);
    const auto segments = (juce::uint8) input.readByte();
    input.skipNextBytes (segments);

    char packet[16] = {};
    if (input.read (packet, sizeof (packet)) < 12)
    {
        header.container = "Ogg";
        header.sampleFormat = "no readable audio";
        return;
    }

    if (packet[0] == 1 && std::memcmp (packet + 1, "vorbis", 6) == 0)
    {
        header.container = "Ogg Vorbis";
        header.channels = (juce::uint8) packet[11];
        return;
    }

    header.container = "Ogg";
    if (std::memcmp (packet, "OpusHead", 8) == 0)
        header.sampleFormat = "Opus audio";
    else if (std::memcmp (packet,
                          "\x7f"
                          "FLAC",
                          5)
             == 0)
        header.sampleFormat = "FLAC audio";
    else if (std::memcmp (packet, "Speex", 5) == 0)
        header.sampleFormat = "Speex audio";
    else
        header.sampleFormat = "audio of another kind";
}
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
    else if (container == chunkName ("OggS"))
    {
        readOgg (input, header);
        return header;
    }
    else if (isWave64 (input))
    {
        header.container = "W64";
        return header;
    }
    else
    {
        readFlac (input, header);
        return header;
    }

    // RF64 leaves this size at -1 and keeps the real one in ds64.
    const auto isRf64 = container == chunkName ("RF64");
    const auto containerSize = layout.readLength (input);
    const auto fileEnd = input.getTotalLength();
    auto end = fileEnd;
    if (! isRf64)
        end = juce::jmin (end, input.getPosition() + (juce::int64) containerSize);

    const auto form = input.readInt();
    if (form != chunkName ("WAVE") && form != chunkName ("AIFF") && form != chunkName ("AIFC"))
        return header;
    header.container = layout.bigEndian ? "AIFF" : "WAV";

    Ds64Sizes ds64;
    for (int chunk = 0; input.getPosition() + 8 <= end && ! input.isExhausted(); ++chunk)
    {
        if (chunk == mostChunks)
        {
            header.damage = "it holds more than " + juce::String (mostChunks) + " chunks";
            break;
        }

        const auto type = input.readInt();
        const auto field = layout.readLength (input);

        if (isRf64 && chunk == 0 && type == chunkName ("ds64"))
        {
            const auto start = input.getPosition();
            ds64 = Ds64Sizes::read (input, field);
            if (ds64.container >= 0)
                end = juce::jmin (fileEnd, (juce::int64) 8 + ds64.container);
            input.setPosition (start);
        }

        // Bytes of nothing where a chunk should start (a file padded with zeros) end the walk,
        // as they end the framework's.
        if (type == 0 && field == 0)
            break;

        const auto length = ds64.sizeOf (type, field);
        const auto next = input.getPosition() + length + (length & 1);

        if (type != layout.audioChunk && input.getPosition() + length > fileEnd)
        {
            header.damage = overlong ("'" + chunkText (type) + "' chunk");
            break;
        }

        if (type == layout.audioChunk && header.audioStart < 0)
        {
            // AIFF's sound data opens with its own offset to the first sample and a block size.
            header.audioStart = layout.bigEndian ? input.getPosition() + 8 + (juce::uint32) input.readIntBigEndian()
                                                 : input.getPosition();
        }

        if (type == layout.formatChunk && length >= 4)
        {
            if (layout.bigEndian)
            {
                header.channels = juce::jmax (header.channels, layout.readShort (input));
                if (length >= 18)
                {
                    input.skipNextBytes (4); // frames
                    const auto bits = layout.readShort (input);
                    input.skipNextBytes (10); // rate
                    const auto compression = length >= 22 ? input.readInt() : 0;
                    header.sampleFormat = aiffSampleFormat (compression, bits);
                }
            }
            else
            {
                auto tag = layout.readShort (input);
                header.channels = juce::jmax (header.channels, layout.readShort (input));
                if (length >= 16)
                {
                    input.skipNextBytes (10); // rate, bytes per second, frame size
                    const auto bits = layout.readShort (input);
                    if (tag == wavExtensible && length >= 40)
                    {
                        input.skipNextBytes (8); // extension size, valid bits, speaker mask
                        tag = layout.readShort (input);
                    }
                    header.sampleFormat = wavSampleFormat (tag, bits);
                }
            }
        }

        if (! input.setPosition (next))
            break;
    }

    return header;
}
} // namespace velmar::render
