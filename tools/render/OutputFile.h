#pragma once

#include "SampleCoding.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace velmar::render
{
class SignalSource;

// True when both name the same file, through relative parts, symbolic links or hard links;
// neither needs to exist.
bool isSameFile (const juce::File& a, const juce::File& b);

// How an output is written: the format its extension names, and the input's sample format where
// that format holds it (see outputSampleFormat).
struct OutputChoice
{
    juce::AudioFormat* format = nullptr;
    SampleFormat sampleFormat;
    bool reduced = false; // fewer bits than the input's
    // Integers at least as wide as the input's, or floats from floats: untouched samples keep
    // their codes, or their bits.
    bool keepsCodes = false;
};

// Fails when the extension names no format the renderer writes or the output cannot be created.
juce::Result chooseOutputFormat (const juce::File& output, const SignalSource& input, OutputChoice&);

// Writes into a hidden temporary file next to the target, which appears only on commit();
// if anything fails before, the target is untouched and the temporary file is removed.
// Samples are written in the given sample format: integers with the same scaling the input was
// read with, so a sample the plug-in passes through comes back as the code it came in as.
class OutputFile
{
public:
    // `metadata` is carried where the format can hold it; pass none when it came from another format.
    juce::Result open (const juce::File& target, juce::AudioFormat&, double sampleRate, int numChannels, SampleFormat,
                       const juce::StringPairArray& metadata);

    // `inputCodes`, when given, holds the input's own samples for the same moments (see
    // SignalSource::read). Where the plug-in returned exactly the float that code was read as,
    // the code itself is written: a 32-bit code carries more than a float's 24 bits, and only
    // that way does a bypassed 32-bit file come back bit for bit. Float samples the plug-in left
    // untouched keep their bits (see isUntouchedFloat), denormals and signed zeros included.
    bool write (const juce::AudioBuffer<float>&, int startSample, int numSamples,
                const std::vector<std::vector<int>>* inputCodes = nullptr, int codesStart = 0);

    juce::Result commit();

    // The path of the file being written until commit(); what an interrupted render removes.
    juce::File getTemporaryFile() const;

    SampleFormat getSampleFormat() const { return sampleFormat; }
    juce::String getFormatName() const { return formatName; }

    // True when the input's metadata (markers, loops, broadcast details) could not be carried
    // into this sample format.
    bool droppedMetadata() const { return metadataDropped; }

private:
    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::String formatName;
    SampleFormat sampleFormat;
    std::vector<std::vector<int>> codes;
    bool metadataDropped = false;
};
} // namespace velmar::render
