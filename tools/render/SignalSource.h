#pragma once

#include "SampleCoding.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace velmar::render
{
// The audio fed to one of the plug-in's inputs: a WAV, AIFF, FLAC or Ogg Vorbis file, read block
// by block so that long files never sit in memory whole, or the built-in demo.
class SignalSource
{
public:
    static std::unique_ptr<SignalSource> demo();

    // Null with a one-line reason for a missing, unreadable or non-audio file, an empty one, or one
    // with more than two channels. `role` names the file in the reason ("input", "side-chain").
    static std::unique_ptr<SignalSource> open (const juce::File&, const juce::String& role, juce::String& error);

    int getNumChannels() const { return numChannels; }
    double getSampleRate() const { return sampleRate; }
    juce::int64 getLength() const { return length; }
    double getSeconds() const { return (double) length / sampleRate; }

    // What the file's header declares, which is more than getLength() for a file cut short: only
    // the samples that are there are read, and nothing stands in for the rest.
    juce::int64 getDeclaredLength() const { return declaredLength; }
    double getDeclaredSeconds() const { return (double) declaredLength / sampleRate; }
    bool isCutShort() const { return declaredLength > length; }

    // "drums.wav is cut short: its header declares 6.00 s (288000 samples) but only 0.09 s (4096
    // samples) are there; ..."; empty when it is whole.
    juce::String cutShortWarning() const;

    // The file's own format, sample format and metadata, for an output that matches it; no
    // format for the demo. A lossy file's samples arrive as 32-bit floats.
    juce::AudioFormat* getFormat() const { return format; }
    SampleFormat getSampleFormat() const { return sampleFormat; }
    bool isLossy() const { return lossy; }
    const juce::StringPairArray& getMetadata() const { return metadata; }

    // "drums.wav: WAV, 2 ch, 44100 Hz, 16-bit integer, 12.40 s", and for a file cut short
    // ", cut short (header: 60.00 s)"
    juce::String describe() const;

    // Copies `numSamples` from `position` into the start of the channels of `dest` from
    // `destChannel` on; past the end it gives silence. False when the file could not be read.
    // With `codes`, the file's own samples go there too, one vector per channel (integers
    // left-justified in 32 bits, floats as their bits), for an output that can keep what the
    // plug-in leaves untouched.
    bool read (juce::AudioBuffer<float>& dest, int destChannel, juce::int64 position, int numSamples,
               std::vector<std::vector<int>>* codes = nullptr);

private:
    SignalSource() = default;

    juce::String name;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> generated;
    juce::AudioFormat* format = nullptr;
    int numChannels = 0;
    SampleFormat sampleFormat;
    bool lossy = false;
    double sampleRate = 0.0;
    juce::int64 length = 0, declaredLength = 0;
    juce::StringPairArray metadata;
};
} // namespace velmar::render
