// The preset and link wiring, and the host's program list: the factory entries, in factory order.

#include "core/ParameterTable.h"
#include "core/PluginProcessor.h"

std::vector<velmar::ChannelGang::Pair> VelmarTwinAudioProcessor::gangedPairs (juce::AudioProcessorValueTreeState& state)
{
    std::vector<velmar::ChannelGang::Pair> pairs;
    for (int i = 0; i < numChannelParams; ++i)
        if (velmar::params::channel[i].ganged)
            pairs.emplace_back (state.getParameter (pid (channelParams[i], 0)), state.getParameter (pid (channelParams[i], 1)));
    return pairs;
}

void VelmarTwinAudioProcessor::createGang()
{
    auto* link = linkValue != nullptr ? linkValue : apvts.getRawParameterValue (velmar::ids::link);
    gang = std::make_unique<velmar::ChannelGang> ([link] { return link->load() > 0.5f; }, gangedPairs (apvts));

    // A preset may set A and B apart; the gang must not mirror the values a load writes.
    presetManager.setGang (gang.get());
}

int VelmarTwinAudioProcessor::getNumPrograms()
{
    return (int) presetManager.getFactory().size();
}

int VelmarTwinAudioProcessor::getCurrentProgram()
{
    const auto& entries = presetManager.getEntries();
    const auto current = presetManager.getCurrent();
    if (juce::isPositiveAndBelow (current, (int) entries.size()) && entries[(size_t) current].isFactory)
        return entries[(size_t) current].factoryIndex;
    return 0; // user presets are not programs
}

void VelmarTwinAudioProcessor::setCurrentProgram (int index)
{
    // Entries start with the factory list, so program i is entry i.
    if (! juce::isPositiveAndBelow (index, getNumPrograms()))
        return;

    // No request to the host follows: from the host's own thread the wrapper would pass it on
    // as a restart that the host queues for later, by which time the instance may be gone, and
    // it would echo the program parameter back to the host inside the host's own call. The
    // values reach the host as ordinary parameter changes: directly on the message thread, and
    // from any other thread with the next processed block.
    presetManager.load (index);
}

const juce::String VelmarTwinAudioProcessor::getProgramName (int index)
{
    const auto& factory = presetManager.getFactory();
    if (factory.empty())
        return {};
    return factory[(size_t) juce::jlimit (0, (int) factory.size() - 1, index)].name;
}

void VelmarTwinAudioProcessor::changeProgramName (int, const juce::String&) {}
