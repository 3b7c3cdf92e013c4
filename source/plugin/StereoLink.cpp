/*
 * Builds the channel gang from the link switch and the ganged parameter pairs, and registers it
 * with the preset manager for as long as this object lives. The destructor unregisters it so the
 * manager keeps no pointer to a destroyed gang.
 */
#include "plugin/StereoLink.h"

#include "model/ParameterTable.h"

namespace velmar
{
namespace
{
// The pointer is looked up once and read on every call, so the tree must outlive the gang.
std::function<bool()> linkSwitch (juce::AudioProcessorValueTreeState& state)
{
    auto* link = state.getRawParameterValue (ids::link);
    return [link] { return link->load() > 0.5f; };
}
} // namespace

StereoLink::StereoLink (juce::AudioProcessorValueTreeState& state, PresetManager& presetManager)
    : presets (presetManager), gang (linkSwitch (state), gangedPairs (state))
{
    presets.setGang (&gang);
}

StereoLink::~StereoLink() { presets.setGang (nullptr); }

// Pairs follow table order, with channel 0's parameter first in each pair.
std::vector<ChannelGang::Pair> StereoLink::gangedPairs (juce::AudioProcessorValueTreeState& state)
{
    std::vector<ChannelGang::Pair> pairs;
    for (int i = 0; i < ids::numChannelParams; ++i)
        if (params::channel[i].ganged)
            pairs.emplace_back (state.getParameter (juce::String (params::channelId ((ids::ChannelParam) i, 0))),
                                state.getParameter (juce::String (params::channelId ((ids::ChannelParam) i, 1))));
    return pairs;
}
} // namespace velmar
