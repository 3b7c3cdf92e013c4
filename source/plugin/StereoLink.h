#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "link/ChannelGang.h"
#include "presets/PresetManager.h"

namespace velmar
{
// The stereo link's wiring: a gang over the channel pairs the parameter table marks as linked,
// following the link switch, polling for as long as it lives, and stood aside by every preset load
// so that a preset may set the channels apart.
class StereoLink
{
public:
    StereoLink (juce::AudioProcessorValueTreeState&, PresetManager&);
    ~StereoLink();

    ChannelGang& getGang() noexcept { return gang; }

    // The (A, B) parameter pairs that the link moves together.
    static std::vector<ChannelGang::Pair> gangedPairs (juce::AudioProcessorValueTreeState&);

private:
    PresetManager& presets;
    ChannelGang gang;

    JUCE_DECLARE_NON_COPYABLE (StereoLink)
};
} // namespace velmar
