#pragma once

#include "SampleCoding.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace velmar::render
{
// The audio formats the renderer reads (WAV, AIFF, FLAC, Ogg Vorbis) and writes (WAV, AIFF,
// FLAC), all the framework's own readers and writers.
juce::WavAudioFormat& wavFormat();
juce::AiffAudioFormat& aiffFormat();
juce::FlacAudioFormat& flacFormat();
juce::OggVorbisAudioFormat& oggFormat();

// "WAV", "AIFF", "FLAC", "Ogg Vorbis"
juce::String formatName (const juce::AudioFormat&);

// The reader for a container as AudioFileHeader names it; null for any other.
juce::AudioFormat* formatForContainer (const juce::String& container);

// The format an output file is written in, by its extension; null when it names none the
// renderer writes.
juce::AudioFormat* writableFormatFor (const juce::File& output);

// ".wav, .aif, .aiff or .flac", for messages.
juce::String writableExtensions();

// True when a reader's metadata holds something an output can lose: markers, loops,
// descriptions. The channel mask of an extensible WAV header (which every 24- and 32-bit file
// from many tools carries) and the reader's note of where the metadata came from describe the
// format, not the recording, and count for nothing.
bool carriesMetadata (const juce::StringPairArray&);

// True for formats that discard part of the signal; their samples are floats with no bit depth
// of their own.
bool isLossy (const juce::AudioFormat&);

// How an output in `format` stores a source's samples: as the source does where the format can
// (integers wider than 8 bits and not a multiple of 8 round up, which keeps every code), else
// the nearest it holds. A lossy source becomes 24-bit integers. `reduced` says when bits are lost.
SampleFormat outputSampleFormat (const juce::AudioFormat& format, SampleFormat source, bool lossySource, bool& reduced);
} // namespace velmar::render
