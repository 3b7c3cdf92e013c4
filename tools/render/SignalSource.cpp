#include "SignalSource.h"

#include "DemoSignal.h"
#include "AudioFileHeader.h"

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

std::unique_ptr<SignalSource> SignalSource::demo()
{
    std::unique_ptr<SignalSource> source (new SignalSource());
    source->name = "built-in demo";
    source->generated = makeDemoSignal();
    source->numChannels = source->generated.getNumChannels();
    source->sampleRate = demoSampleRate;
    source->sampleFormat = { demoBitsPerSample, false };
    source->length = source->generated.getNumSamples();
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

bool isReadable (const SampleFormat& format)
{
    return format.isFloat ? format.bits == 32 : (format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32);
}

std::unique_ptr<SignalSource> unreadableSamples (const juce::String& role, const juce::String& path,
                                                 const juce::String& container, const juce::String& sampleFormat,
                                                 juce::String& error)
{
    error = role + " " + path + " is a " + (container.isNotEmpty() ? container : juce::String ("WAV or AIFF"))
            + " file in " + sampleFormat + " samples, which the renderer does not read; it reads 8-, 16-, 24- and"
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
    if (auto stream = file.createInputStream())
    {
        header = AudioFileHeader::read (*stream);
        if (header.channels > 2)
            return tooManyChannels (role, path, header.channels, error);

        if (header.overlongChunk.isNotEmpty())
        {
            error = role + " " + path + " is damaged: its '" + header.overlongChunk
                    + "' chunk runs past the end of the file";
            return {};
        }
    }

    // Content decides, not the extension: a WAV named .aif still reads.
    for (auto* candidate : std::initializer_list<juce::AudioFormat*> { &wavFormat(), &aiffFormat() })
    {
        auto stream = file.createInputStream();
        if (stream == nullptr)
        {
            error = "cannot read " + role + " " + path;
            return {};
        }

        std::unique_ptr<juce::AudioFormatReader> reader (candidate->createReaderFor (stream.release(), true));
        if (reader == nullptr)
            continue;

        // A header claiming an absurd sample size would have every block read megabytes of
        // nothing; no real file uses more than 64 bits.
        if (reader->numChannels < 1 || reader->sampleRate <= 0.0 || reader->bitsPerSample < 8 || reader->bitsPerSample > 64)
            break;

        // The framework's readers pass other widths through without converting them.
        const SampleFormat sampleFormat { (int) reader->bitsPerSample, reader->usesFloatingPointData };
        if (! isReadable (sampleFormat))
            return unreadableSamples (role, path, header.container, sampleFormat.describe(), error);

        if (reader->numChannels > 2)
            return tooManyChannels (role, path, reader->numChannels, error);

        if (reader->lengthInSamples <= 0)
        {
            error = role + " " + path + " holds no audio samples";
            return {};
        }

        std::unique_ptr<SignalSource> source (new SignalSource());
        source->name = file.getFileName();
        source->format = candidate;
        source->numChannels = (int) reader->numChannels;
        source->sampleRate = reader->sampleRate;
        source->sampleFormat = sampleFormat;
        source->length = reader->lengthInSamples;
        source->metadata = reader->metadataValues;
        source->reader = std::move (reader);
        return source;
    }

    // A WAV or AIFF file in a sample format the framework cannot read says so, rather than
    // passing for something that is not audio at all.
    if (header.container.isNotEmpty() && header.sampleFormat.isNotEmpty())
        return unreadableSamples (role, path, header.container, header.sampleFormat, error);

    error = role + " " + path + " is not a WAV or AIFF audio file";
    return {};
}

juce::String SignalSource::describe() const
{
    const auto formatName = format != nullptr ? format->getFormatName().upToFirstOccurrenceOf (" ", false, false)
                                              : juce::String ("generated");
    return name + ": " + formatName + ", " + juce::String (numChannels) + " ch, " + juce::String ((int) sampleRate)
           + " Hz, " + sampleFormat.describe() + ", " + juce::String (getSeconds(), 2) + " s";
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
            codes->clear();
            if (! sampleFormat.isFloat)
                codes->resize ((size_t) numChannels);
        }

        if (! sampleFormat.isFloat)
            for (int c = 0; c < numChannels; ++c)
            {
                if (codes != nullptr)
                    (*codes)[(size_t) c].assign (channels[c], channels[c] + numSamples);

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
