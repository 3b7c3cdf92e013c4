#pragma once

#include <array>
#include <atomic>

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/Engine.h"
#include "model/ParameterIds.h"

namespace velmar
{
// What the processor keeps per channel between blocks: the detector and gate state, the two
// 20 ms ramps of the compressor path, and where to read the channel's parameters.
struct ChannelState
{
    velmar::dsp::ChannelDspState dsp;
    juce::SmoothedValue<float> outputGain { 0.0f }; // make-up gain of the compressor path, linear
    juce::SmoothedValue<float> compMix { 0.0f }; // weight of the compressor path, 0 (out) to 1 (in)
    std::array<std::atomic<float>*, velmar::ids::numChannelParams> params {};

    float value (velmar::ids::ChannelParam which) const noexcept
    {
        return params[(size_t) which]->load (std::memory_order_relaxed);
    }
    bool isOn (velmar::ids::ChannelParam which) const noexcept { return value (which) > 0.5f; }
};
} // namespace velmar
