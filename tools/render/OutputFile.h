#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace velmar::render
{
class SignalSource;

// True when both name the same file, through relative parts, symbolic links or hard links;
// neither needs to exist.
bool isSameFile (const juce::File& a, const juce::File& b);

// The format the output is written in: the input's, or for the demo the one OUTPUT's extension
// names. Fails when the extension does not fit that format or the output cannot be created.
juce::Result chooseOutputFormat (const juce::File& output, const SignalSource& input, juce::AudioFormat*& format);

// Writes into a hidden temporary file next to the target, which appears only on commit();
// if anything fails before, the target is untouched and the temporary file is removed.
class OutputFile
{
public:
    juce::Result open (const juce::File& target, juce::AudioFormat&, double sampleRate, int numChannels,
                       int bitsPerSample, const juce::StringPairArray& metadata);

    bool write (const juce::AudioBuffer<float>&, int startSample, int numSamples);

    juce::Result commit();

    int getBitsPerSample() const { return bits; }
    juce::String getFormatName() const { return formatName; }

private:
    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::String formatName;
    int bits = 0;
};
} // namespace velmar::render
