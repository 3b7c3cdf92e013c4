#include "OutputFile.h"

#include "SignalSource.h"

#include <filesystem>

namespace velmar::render
{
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

juce::Result chooseOutputFormat (const juce::File& output, const SignalSource& input, juce::AudioFormat*& format)
{
    if (output.isDirectory())
        return juce::Result::fail ("output " + output.getFullPathName() + " is a folder");

    const auto extension = output.getFileExtension().toLowerCase();

    if (auto* inputFormat = input.getFormat())
    {
        format = inputFormat;
        if (! inputFormat->getFileExtensions().contains (extension, true))
            return juce::Result::fail ("output " + output.getFullPathName() + " is written in the input's format ("
                                       + inputFormat->getFormatName() + "); give it the extension "
                                       + inputFormat->getFileExtensions()[0]);
    }
    else
    {
        format = nullptr;
        for (auto* candidate : std::initializer_list<juce::AudioFormat*> { &wavFormat(), &aiffFormat() })
            if (candidate->getFileExtensions().contains (extension, true))
                format = candidate;

        if (format == nullptr)
            return juce::Result::fail ("output " + output.getFullPathName()
                                       + ": the demo is written as WAV or AIFF; end the name in .wav, .aif or .aiff");
    }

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
                               int numChannels, int bitsPerSample, const juce::StringPairArray& metadata)
{
    target = targetFile;
    temporary = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);

    // A depth the format cannot write (such as 64-bit float) falls back to 24 bits.
    bits = format.getPossibleBitDepths().contains (bitsPerSample) ? bitsPerSample : 24;
    formatName = format.getFormatName().upToFirstOccurrenceOf (" ", false, false);

    auto stream = temporary->getFile().createOutputStream();
    if (stream == nullptr)
        return juce::Result::fail ("cannot create a file next to " + target.getFullPathName());

    writer.reset (format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, metadata, 0));
    if (writer == nullptr)
        return juce::Result::fail ("cannot write " + juce::String (numChannels) + "-channel " + juce::String (bits)
                                   + "-bit " + formatName + " at " + juce::String ((int) sampleRate) + " Hz");

    stream.release(); // now owned by the writer
    return juce::Result::ok();
}

bool OutputFile::write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, startSample, numSamples);
}

juce::Result OutputFile::commit()
{
    if (writer == nullptr || temporary == nullptr)
        return juce::Result::fail ("nothing was written to " + target.getFullPathName());

    // The writer completes the header and flushes when it is destroyed.
    writer.reset();

    if (temporary->getFile().getSize() <= 0 || ! temporary->overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write " + target.getFullPathName() + " (disk full or not writable?)");

    temporary.reset();
    return juce::Result::ok();
}
} // namespace velmar::render
