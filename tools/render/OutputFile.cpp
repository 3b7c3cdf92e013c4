/*
 * Chooses the output format and writes rendered audio through a hidden temporary file next to the
 * target, which replaces the target only on commit(). open() picks either PlainSampleWriter or one
 * of the framework's writers. write() turns each block into per-channel integer codes, reusing the
 * input file's own codes where a sample came through unchanged. commit() destroys the writer so it
 * finishes the file, completes a float WAV header, and moves the temporary over the target. The
 * calls go open(), then any number of write(), then commit().
 */
#include "OutputFile.h"

#include "AudioFormats.h"
#include "FloatWavHeader.h"
#include "PlainSampleWriter.h"
#include "SignalSource.h"

#include <filesystem>

namespace velmar::render
{
// Asks the filesystem first whether both existing paths name one file, which also matches links.
// Otherwise it compares weakly canonical forms, so an output that does not exist yet can still
// match. Any error falls back to plain File equality.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    namespace fs = std::filesystem;
    std::error_code error;

    const fs::path pa (a.getFullPathName().toStdString()), pb (b.getFullPathName().toStdString());
    if (fs::exists (pa, error) && fs::exists (pb, error) && fs::equivalent (pa, pb, error))
        return true;

    const auto ca = fs::weakly_canonical (pa, error);
    if (error)
        return a == b;
    const auto cb = fs::weakly_canonical (pb, error);
    if (error)
        return a == b;
    return ca == cb;
}

juce::Result chooseOutputFormat (const juce::File& output, const SignalSource& input, OutputChoice& choice)
{
    if (output.isDirectory())
        return juce::Result::fail ("output " + output.getFullPathName() + " is a folder");

    // A null format means the extension is not one the renderer writes; Ogg gets its own message.
    choice.format = writableFormatFor (output);
    if (choice.format == nullptr)
    {
        const auto extension = output.getFileExtension().toLowerCase();
        return juce::Result::fail ("output " + output.getFullPathName()
                                   + (oggFormat().getFileExtensions().contains (extension, true)
                                          ? juce::String (": Ogg Vorbis is read, not written (it is lossy)")
                                          : juce::String (": the renderer writes WAV, AIFF or FLAC"))
                                   + "; end the name in " + writableExtensions());
    }

    const auto source = input.getSampleFormat();
    choice.sampleFormat = outputSampleFormat (*choice.format, source, input.isLossy(), choice.reduced);
    // Codes can be kept only from a lossless input, and then only into float output for float
    // input, or into integer output at least as wide: 16-bit into 24-bit keeps them, 24-bit into
    // 16-bit does not.
    choice.keepsCodes = ! input.isLossy()
        && (source.isFloat ? choice.sampleFormat.isFloat
                           : ! choice.sampleFormat.isFloat && choice.sampleFormat.bits >= source.bits);

    const auto folder = output.getParentDirectory();
    if (! folder.isDirectory())
        return juce::Result::fail ("cannot write " + output.getFullPathName() + ": folder " + folder.getFullPathName()
                                   + " does not exist");

    if (! folder.hasWriteAccess())
        return juce::Result::fail ("cannot write " + output.getFullPathName() + ": folder " + folder.getFullPathName()
                                   + " is not writable");

    return juce::Result::ok();
}

juce::Result OutputFile::open (const juce::File& targetFile, juce::AudioFormat& format, double sampleRate,
                               int numChannels, SampleFormat wanted, const juce::StringPairArray& metadata)
{
    target = targetFile;
    temporary = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
    sampleFormat = wanted;
    formatName = velmar::render::formatName (format);

    auto stream = temporary->getFile().createOutputStream();
    if (stream == nullptr)
        return juce::Result::fail ("cannot create a file next to " + target.getFullPathName());

    // Only the AIFF format uses the AIFF container; FLAC is excluded from the plain writer just
    // below.
    const auto container =
        &format == &aiffFormat() ? PlainSampleWriter::Container::aiff : PlainSampleWriter::Container::wav;
    if (&format != &flacFormat() && PlainSampleWriter::handles (container, wanted.bits, wanted.isFloat))
    {
        writer = std::make_unique<PlainSampleWriter> (stream.release(), container, sampleRate,
                                                      (unsigned int) numChannels, wanted.isFloat);
        // The plain writer is handed no metadata, so any metadata given is reported as dropped.
        metadataDropped = carriesMetadata (metadata);
    }
    else
    {
        // The framework's writers write 32 bits as float and everything narrower as integers; FLAC
        // at its usual compression level.
        const auto quality = &format == &flacFormat() ? 5 : 0;
        // The writer takes the stream only on success; on failure the unique_ptr still deletes it.
        writer.reset (format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, wanted.bits,
                                              metadata, quality));
        if (writer != nullptr)
            stream.release(); // now owned by the writer
    }

    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + target.getFullPathName() + " as " + juce::String (numChannels)
                                   + "-channel " + wanted.describe() + " " + formatName + " at "
                                   + juce::String ((int) sampleRate) + " Hz");

    // One code vector per channel, resized and reused on every write() call.
    codes.assign ((size_t) numChannels, {});
    return juce::Result::ok();
}

juce::File OutputFile::getTemporaryFile() const { return temporary != nullptr ? temporary->getFile() : juce::File(); }

bool OutputFile::write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                        const std::vector<std::vector<int>>* inputCodes, int codesStart)
{
    if (writer == nullptr)
        return false;

    const auto numChannels = (int) codes.size();
    // The writer reads a null-terminated array of channel pointers, so no more than two channels
    // fit here.
    const int* channels[3] = {};

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* samples = buffer.getReadPointer (c, startSample);
        auto& out = codes[(size_t) c];
        out.resize ((size_t) numSamples);

        // Input codes are read at codesStart + i, so each input channel's vector must cover the
        // whole block.
        const auto* kept = inputCodes != nullptr && (int) inputCodes->size() > c
            ? (*inputCodes)[(size_t) c].data() + codesStart
            : nullptr;

        if (sampleFormat.isFloat)
        {
            // For float output the int vector carries the float bit patterns; where
            // isUntouchedFloat accepts a sample against the input's code, that code is written
            // instead.
            std::memcpy (out.data(), samples, (size_t) numSamples * sizeof (float));
            if (kept != nullptr)
                for (int i = 0; i < numSamples; ++i)
                    if (isUntouchedFloat (samples[i], (juce::uint32) kept[i]))
                        out[(size_t) i] = kept[i];
        }
        else
        {
            // A sample exactly equal to the float its input code maps to keeps that code; any
            // other sample is converted at the output's bit depth.
            for (int i = 0; i < numSamples; ++i)
                out[(size_t) i] = kept != nullptr && samples[i] == floatFromInteger (kept[i])
                    ? kept[i]
                    : integerFromFloat (samples[i], sampleFormat.bits);
        }

        channels[c] = out.data();
    }

    return writer->write (channels, numSamples);
}

juce::Result OutputFile::commit()
{
    // Also fails on a second call, since a successful commit resets the temporary.
    if (writer == nullptr || temporary == nullptr)
        return juce::Result::fail ("nothing was written to " + target.getFullPathName());

    // The writer completes the header and flushes when it is destroyed.
    writer.reset();

    // The header patch runs only after the writer is gone, because the writer completes the file
    // on destruction.
    if (formatName == "WAV" && sampleFormat.isFloat)
        completeFloatWavHeader (temporary->getFile());

    // An empty temporary counts as a failure, and the target is left as it was.
    if (temporary->getFile().getSize() <= 0 || ! temporary->overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write " + target.getFullPathName() + " (disk full or not writable?)");

    temporary.reset();
    return juce::Result::ok();
}
} // namespace velmar::render
