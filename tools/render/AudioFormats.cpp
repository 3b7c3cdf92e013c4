/*
 * Keeps one framework format object each for WAV, AIFF, FLAC and Ogg Vorbis, handed out by
 * reference, so callers can tell formats apart by address, as formatName and isLossy do.
 * formatForContainer maps the container names the header reader produces to these objects.
 * writableFormatFor picks one for an output file by its extension. outputSampleFormat chooses the
 * sample layout the output file gets.
 */
#include "AudioFormats.h"

namespace velmar::render
{
juce::WavAudioFormat& wavFormat()
{
    static juce::WavAudioFormat format;
    return format;
}

juce::AiffAudioFormat& aiffFormat()
{
    static juce::AiffAudioFormat format;
    return format;
}

juce::FlacAudioFormat& flacFormat()
{
    static juce::FlacAudioFormat format;
    return format;
}

juce::OggVorbisAudioFormat& oggFormat()
{
    static juce::OggVorbisAudioFormat format;
    return format;
}

juce::String formatName (const juce::AudioFormat& format)
{
    if (&format == &oggFormat())
        return "Ogg Vorbis";
    return format.getFormatName().upToFirstOccurrenceOf (" ", false, false);
}

juce::AudioFormat* formatForContainer (const juce::String& container)
{
    if (container == "WAV")
        return &wavFormat();
    if (container == "AIFF")
        return &aiffFormat();
    if (container == "FLAC")
        return &flacFormat();
    if (container == "Ogg Vorbis")
        return &oggFormat();
    return nullptr;
}

juce::AudioFormat* writableFormatFor (const juce::File& output)
{
    const auto extension = output.getFileExtension().toLowerCase();
    // Ogg Vorbis is left out of this list, so an output ending in an Ogg extension gets null.
    for (auto* format : std::initializer_list<juce::AudioFormat*> { &wavFormat(), &aiffFormat(), &flacFormat() })
        if (extension.isNotEmpty() && format->getFileExtensions().contains (extension, true))
            return format;
    return nullptr;
}

juce::String writableExtensions() { return ".wav, .aif, .aiff or .flac"; }

bool carriesMetadata (const juce::StringPairArray& metadata)
{
    for (const auto& key : metadata.getAllKeys())
        if (key != "ChannelMask" && key != "MetaDataSource")
            return true;
    return false;
}

bool isLossy (const juce::AudioFormat& format) { return &format == &oggFormat(); }

SampleFormat outputSampleFormat (const juce::AudioFormat& format, SampleFormat source, bool lossySource, bool& reduced)
{
    reduced = false;
    auto wanted = lossySource ? SampleFormat { 24, false } : source;
    if (! wanted.isFloat)
        wanted.bits = juce::jlimit (8, 32, (wanted.bits + 7) / 8 * 8);

    if (&format != &flacFormat())
        return wanted;

    // The framework's FLAC writer takes 16 or 24 bits.
    const SampleFormat flac { wanted.isFloat || wanted.bits > 16 ? 24 : 16, false };
    // A 32-bit float source becomes 24-bit integer and sets reduced; a 24-bit integer source stays
    // 24 and does not.
    reduced = wanted.isFloat || wanted.bits > flac.bits;
    return flac;
}
} // namespace velmar::render
