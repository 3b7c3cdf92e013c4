// The preset and link wiring, and the host's program list: the factory entries, in factory order.

#include "core/PluginProcessor.h"

void VelmarTwinAudioProcessor::createGang()
{
    std::vector<velmar::ChannelGang::Pair> pairs;
    for (const auto* base : channelParams)
    {
        // Each channel keeps its own meter source, whatever the link.
        if (juce::String (base) == channelParams[velmar::ids::meterOut])
            continue;
        pairs.emplace_back (apvts.getParameter (pid (base, 0)), apvts.getParameter (pid (base, 1)));
    }

    auto* link = linkValue != nullptr ? linkValue : apvts.getRawParameterValue (velmar::ids::link);
    gang = std::make_unique<velmar::ChannelGang> ([link] { return link->load() > 0.5f; }, std::move (pairs));

    // A preset may set A and B apart; the gang must not mirror the values a load writes.
    presetManager.onBeforeLoad = [this] { gang->suspend(); };
    presetManager.onAfterLoad = [this] { gang->resume(); };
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

    presetManager.load (index);

    // A host that changes programs off the plug-in's message thread hears of the new values only
    // through audio processing; this makes it re-read every parameter at once.
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

const juce::String VelmarTwinAudioProcessor::getProgramName (int index)
{
    const auto& factory = presetManager.getFactory();
    if (factory.empty())
        return {};
    return factory[(size_t) juce::jlimit (0, (int) factory.size() - 1, index)].name;
}

void VelmarTwinAudioProcessor::changeProgramName (int, const juce::String&) {}
