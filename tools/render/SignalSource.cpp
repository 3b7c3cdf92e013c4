#include "SignalSource.h"

#include "AudioFileHeader.h"
#include "AudioFormats.h"
#include "DecodableLength.h"
#include "DemoSignal.h"
#include "Interruption.h"

namespace velmar::render
{
std::unique_ptr<SignalSource> SignalSource::demo()
{
    std::unique_ptr<SignalSource> source (new SignalSource());
    source->name = "built-in demo";
    source->generated = makeDemoSignal();
    source->numChannels = source->generated.getNumChannels();
    source->sampleRate = demoSampleRate;
    source->sampleFormat = { demoBitsPerSample, false };
    source->length = source->declaredLength = source->generated.getNumSamples();
    return source;
}

namespace
{
std::unique_ptr<SignalSource> tooManyChannels (const juce::String& role, const juce::String& path,
                                               unsigned int channels, juce::String& error)
{
    error = role + " " + path + " has " + juce::String (channels) + " channels; only mono or stereo can be processed";
    return {};
}

// The framework's WAV and AIFF readers pass widths other than these through without converting
// them; its FLAC reader left-justifies any width, and a lossy decoder delivers floats.
bool isReadable (const juce::AudioFormat& format, const SampleFormat& samples)
{
    if (&format == &flacFormat())
        return ! samples.isFloat && samples.bits >= 4 && samples.bits <= 32;
    if (isLossy (format))
        return samples.isFloat;
    return samples.isFloat ? samples.bits == 32
                           : (samples.bits == 8 || samples.bits == 16 || samples.bits == 24 || samples.bits == 32);
}

// Lossless compression and Vorbis pack at most a few thousand samples into a byte (long digital
// silence); a header claiming far more is damaged, and rendering its claim would take days.
constexpr juce::int64 mostSamplesPerByte = 65536;

std::unique_ptr<SignalSource> unreadableSamples (const juce::String& role, const juce::String& path,
                                                 const juce::String& container, const juce::String& sampleFormat,
                                                 juce::String& error)
{
    error = role + " " + path + " is a " + container + " file in " + sampleFormat
        + " samples, which the renderer does not read; it reads 8-, 16-, 24- and"
        + " 32-bit integer and 32-bit float samples (convert it to one of those first)";
    return {};
}
} // namespace

std::unique_ptr<SignalSource> SignalSource::open (const juce::File& file, const juce::String& role, juce::String& error)
{
    const auto path = file.getFullPathName();

    if (file.isDirectory())
    {
        error = role + " " + path + " is a folder, not an audio file";
        return {};
    }

    if (! file.existsAsFile())
    {
        error = role + " " + path + ": no such file";
        return {};
    }

    AudioFileHeader header;
    if (auto stream = InterruptibleStream::open (file))
    {
        header = AudioFileHeader::read (*stream);
        if (header.channels > 2)
            return tooManyChannels (role, path, header.channels, error);

        if (header.damage.isNotEmpty())
        {
            error = role + " " + path + " is damaged: " + header.damage;
            return {};
        }
    }

    if (header.container == "W64")
    {
        error = role + " " + path
            + " is a Wave64 (W64) file, which the renderer does not read; convert it to WAV (RF64 for files over "
              "4 GiB) or FLAC first";
        return {};
    }

    if (header.container == "Ogg")
    {
        error = role + " " + path + " is an Ogg file with " + header.sampleFormat
            + ", which the renderer does not read; it reads Ogg Vorbis (convert it to WAV or FLAC first)";
        return {};
    }

    // The header decides which reader sees the file, not the extension: a WAV named .aif still
    // reads, and no decoder is handed bytes of another format.
    auto* candidate = formatForContainer (header.container);
    if (candidate == nullptr)
    {
        error = role + " " + path + " is not a WAV, AIFF, FLAC or Ogg Vorbis audio file";
        return {};
    }

    auto stream = InterruptibleStream::open (file);
    if (stream == nullptr)
    {
        error = "cannot read " + role + " " + path;
        return {};
    }

    std::unique_ptr<juce::AudioFormatReader> reader (candidate->createReaderFor (stream.release(), true));

    // A header claiming an absurd sample size would have every block read megabytes of nothing;
    // no real file uses more than 64 bits.
    if (reader != nullptr && reader->numChannels >= 1 && reader->sampleRate > 0.0 && reader->bitsPerSample >= 4
        && reader->bitsPerSample <= 64)
    {
        const SampleFormat sampleFormat { render::isLossy (*candidate) ? 32 : (int) reader->bitsPerSample,
                                          reader->usesFloatingPointData };
        if (! isReadable (*candidate, sampleFormat))
            return unreadableSamples (role, path, header.container, sampleFormat.describe(), error);

        if (reader->numChannels > 2)
            return tooManyChannels (role, path, reader->numChannels, error);

        if (reader->lengthInSamples <= 0)
        {
            error = role + " " + path + " holds no audio samples";
            return {};
        }

        if (reader->lengthInSamples / mostSamplesPerByte > file.getSize())
        {
            error = role + " " + path + " is damaged: it claims " + juce::String (reader->lengthInSamples)
                + " samples in " + juce::String (file.getSize()) + " bytes";
            return {};
        }

        // Reading stops where the audio does; the reader itself would go on with silence.
        const auto declared = reader->lengthInSamples;
        const auto present = decodableLength (file, header, *candidate, *reader);
        if (present <= 0)
        {
            error = role + " " + path + " is damaged: its header declares "
                + juce::String ((double) declared / reader->sampleRate, 2) + " s of audio (" + juce::String (declared)
                + " samples) but the file holds none that can be decoded"
                + (header.audioStart >= 0 ? juce::String ("; it ends before its first sample")
                                          : juce::String ("; it was probably cut short"));
            return {};
        }
        reader->lengthInSamples = present;

        std::unique_ptr<SignalSource> source (new SignalSource());
        source->name = file.getFileName();
        source->format = candidate;
        source->lossy = render::isLossy (*candidate);
        source->numChannels = (int) reader->numChannels;
        source->sampleRate = reader->sampleRate;
        source->sampleFormat = sampleFormat;
        source->length = present;
        source->declaredLength = declared;
        source->metadata = reader->metadataValues;
        source->reader = std::move (reader);
        return source;
    }

    // A file in a sample format the framework cannot read says so, rather than passing for
    // something that is not audio at all.
    if (header.sampleFormat.isNotEmpty() && (header.container == "WAV" || header.container == "AIFF"))
        return unreadableSamples (role, path, header.container, header.sampleFormat, error);

    error = role + " " + path + " is damaged: the " + header.container + " reader cannot read it";
    return {};
}

juce::String SignalSource::describe() const
{
    const auto container = format != nullptr ? formatName (*format) : juce::String ("generated");
    return name + ": " + container + ", " + juce::String (numChannels) + " ch, " + juce::String ((int) sampleRate)
        + " Hz, " + (lossy ? juce::String ("lossy") : sampleFormat.describe()) + ", " + juce::String (getSeconds(), 2)
        + " s"
        + (isCutShort() ? ", cut short (header: " + juce::String (getDeclaredSeconds(), 2) + " s)" : juce::String());
}

juce::String SignalSource::cutShortWarning() const
{
    if (! isCutShort())
        return {};

    // Three decimals: a cut can leave less than a hundredth of a second.
    const auto secondsText = [this] (juce::int64 samples) {
        return juce::String ((double) samples / sampleRate, 3) + " s (" + juce::String (samples) + " samples)";
    };
    return name + " is cut short: its header declares " + secondsText (declaredLength) + " but only "
        + secondsText (length) + " are there; the render holds those, with nothing added for the rest";
}

bool SignalSource::read (juce::AudioBuffer<float>& dest, int destChannel, juce::int64 position, int numSamples,
                         std::vector<std::vector<int>>* codes)
{
    jassert (destChannel + numChannels <= dest.getNumChannels());

    if (reader != nullptr)
    {
        // Read as the file stores it (integers left-justified, floats as their bits) into the
        // float channels, then convert integers in place with the scaling the output undoes.
        int* channels[2] = {};
        for (int c = 0; c < numChannels; ++c)
            channels[c] = reinterpret_cast<int*> (dest.getWritePointer (destChannel + c));

        // The reader fills whatever lies past the end of the file with zeros.
        if (! reader->read (channels, numChannels, position, numSamples, false))
            return false;

        if (codes != nullptr)
        {
            codes->resize ((size_t) numChannels);
            for (int c = 0; c < numChannels; ++c)
                (*codes)[(size_t) c].assign (channels[c], channels[c] + numSamples);
        }

        if (! sampleFormat.isFloat)
            for (int c = 0; c < numChannels; ++c)
            {
                auto* samples = dest.getWritePointer (destChannel + c);
                for (int i = 0; i < numSamples; ++i)
                {
                    int code;
                    std::memcpy (&code, samples + i, sizeof (code));
                    samples[i] = floatFromInteger (code);
                }
            }

        return true;
    }

    if (codes != nullptr)
        codes->clear();

    for (int c = 0; c < numChannels; ++c)
    {
        const auto available = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, length - position);
        if (available > 0)
            dest.copyFrom (destChannel + c, 0, generated, c, (int) position, available);
        if (available < numSamples)
            dest.clear (destChannel + c, juce::jmax (0, available), numSamples - juce::jmax (0, available));
    }

    return true;
}
} // namespace velmar::render
