// The host's saved state: the parameter tree as XML in the framework's binary envelope, with the
// current preset and the editor's scale as attributes of its root.

#include "plugin/PluginProcessor.h"

#include <cmath>

#include "input/XmlInput.h"
#include "plugin/SessionState.h"

namespace velmar
{
void VelmarTwinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();

    // The tree only learns a value when its parameter moves, so after restoring a state that
    // lacked some values (or a bare root) those children stay without one. The copy is ours to
    // complete: a saved state always names every value.
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (auto child = state.getChildWithProperty ("id", ranged->getParameterID());
                child.isValid() && ! child.hasProperty ("value"))
                child.setProperty ("value", ranged->convertFrom0to1 (ranged->getValue()), nullptr);

    velmar::session::writeSelection (state, presetManager.getSelection());

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelmarTwinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Restored values arrive in bulk: the gang stands aside and re-reads them afterwards.
    const velmar::ChannelGang::ScopedSuspension standAside (&getGang());

    const auto xml = velmar::xml::parseStateBlob (data, sizeInBytes);
    if (xml == nullptr || xml->getTagName() != apvts.state.getType().toString())
        return;

    bool hasLink = false;
    for (const auto* child : xml->getChildIterator())
        hasLink = hasLink || child->getStringAttribute ("id") == velmar::ids::link;

    velmar::session::clean (*xml);
    auto restored = juce::ValueTree::fromXml (*xml);
    const auto selection = velmar::session::takeSelection (restored);
    apvts.replaceState (restored);

    // The tree re-binds the parameters itself; this pass makes sure the host hears of every value
    // that moved. No gestures: a restore is not a user edit. The values are read from the parsed
    // text, which holds what the tree now holds: the live tree belongs to the message thread,
    // whose timer writes into it while a host restores on a thread of its own.
    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;

        const auto* child = xml->getChildByAttribute ("id", ranged->getParameterID());
        if (child == nullptr || ! child->hasAttribute ("value"))
            continue;

        const auto normalised = ranged->convertTo0to1 ((float) child->getDoubleAttribute ("value"));
        if (std::abs (normalised - ranged->getValue()) > 1.0e-6f)
            ranged->setValueNotifyingHost (normalised);
    }

    // States saved before the link switch existed come from a unit whose channels ran apart.
    if (! hasLink)
        if (auto* link = apvts.getParameter (velmar::ids::link))
            link->setValueNotifyingHost (0.0f);

    presetManager.syncFromState (selection);
}
} // namespace velmar
