#pragma once

#include "AudioFileHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace velmar::render
{
// How many of the sample frames a file's header declares are really there. The framework's
// readers trust the header and deliver silence for whatever is missing, so a recording cut
// short (a copy that stopped, a download that broke off) would render as the audio followed by
// silence up to the declared length, or as nothing but silence. For WAV and AIFF the file's size
// tells; a FLAC file is decoded once to the end, counting the frames that decode.
juce::int64 decodableLength (const juce::File&, const AudioFileHeader&, const juce::AudioFormat&,
                             const juce::AudioFormatReader&);
} // namespace velmar::render
