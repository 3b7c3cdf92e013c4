#include "DecodableLength.h"

#include "AudioFormats.h"
#include "Interruption.h"

namespace velmar::render
{
namespace
{
// The file as it is, except that its STREAMINFO declares no sample count: the framework's FLAC
// reader then counts the samples by decoding the whole stream, which stops where the data does.
class SampleCountHidingStream : public juce::InputStream
{
public:
    SampleCountHidingStream (std::unique_ptr<juce::InputStream> s, juce::int64 packedAt)
        : source (std::move (s)), at (packedAt)
    {}

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    int read (void* dest, int numBytes) override
    {
        const auto start = source->getPosition();
        const auto got = source->read (dest, numBytes);
        auto* bytes = static_cast<juce::uint8*> (dest);

        // The count is the low 36 bits of the eight packed bytes: half of the fourth, then four.
        for (auto i = juce::jmax (start, at + 3); i < juce::jmin (start + got, at + 8); ++i)
            bytes[i - start] &= i == at + 3 ? 0xf0 : 0x00;
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> source;
    juce::int64 at;
};

juce::int64 decodableFlacLength (const juce::File& file, const AudioFileHeader& header, juce::int64 declared)
{
    auto stream = InterruptibleStream::open (file);
    if (stream == nullptr || header.flacSampleCountAt < 0)
        return declared;

    std::unique_ptr<juce::AudioFormatReader> counting (flacFormat().createReaderFor (
        new SampleCountHidingStream (std::move (stream), header.flacSampleCountAt), true));
    if (counting == nullptr)
        return 0;
    return juce::jmin (declared, counting->lengthInSamples);
}
} // namespace

juce::int64 decodableLength (const juce::File& file, const AudioFileHeader& header, const juce::AudioFormat& format,
                             const juce::AudioFormatReader& reader)
{
    const auto declared = reader.lengthInSamples;

    if (&format == &flacFormat())
        return decodableFlacLength (file, header, declared);

    // Ogg Vorbis finds its length from the last page there is, so it is never longer than the file.
    if (header.audioStart < 0 || isLossy (format))
        return declared;

    const auto frameBytes = (juce::int64) reader.numChannels * (juce::int64) ((reader.bitsPerSample + 7) / 8);
    if (frameBytes <= 0)
        return declared;

    const auto present = juce::jmax ((juce::int64) 0, file.getSize() - header.audioStart) / frameBytes;
    return juce::jmin (declared, present);
}
} // namespace velmar::render
