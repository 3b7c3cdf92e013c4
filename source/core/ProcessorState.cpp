// The host's saved state: the parameter tree as XML in the framework's binary envelope, with the
// current preset and the editor's scale as attributes of its root.

#include "core/PluginProcessor.h"

#include <cmath>

namespace
{
// Keeps the gang from mirroring restored values, and makes it re-read them, on every way out.
struct ScopedGangSuspension
{
    explicit ScopedGangSuspension (velmar::ChannelGang* g) : gang (g)
    {
        if (gang != nullptr)
            gang->suspend();
    }

    ~ScopedGangSuspension()
    {
        if (gang != nullptr)
            gang->resume();
    }

    velmar::ChannelGang* gang;
};

// A NaN value would pass the ranges' clamping and reach the audio path; dropping the value lets
// the parameter fall back to its default instead.
void dropNaNValues (juce::XmlElement& root)
{
    for (auto* child : root.getChildIterator())
        if (child->hasAttribute ("value") && std::isnan (child->getDoubleAttribute ("value")))
            child->removeAttribute ("value");
}
} // namespace

void VelmarTwinAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelmarTwinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const ScopedGangSuspension suspension (gang.get());

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || xml->getTagName() != apvts.state.getType().toString())
        return;

    bool hasLink = false;
    for (const auto* child : xml->getChildIterator())
        hasLink = hasLink || child->getStringAttribute ("id") == velmar::ids::link;

    dropNaNValues (*xml);
    apvts.replaceState (juce::ValueTree::fromXml (*xml));

    // The tree re-binds the parameters itself; this pass makes sure the host hears of every value
    // that moved. No gestures: a restore is not a user edit.
    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;

        const auto child = apvts.state.getChildWithProperty ("id", ranged->getParameterID());
        if (! child.isValid() || ! child.hasProperty ("value"))
            continue;

        const auto normalised = ranged->convertTo0to1 ((float) child.getProperty ("value"));
        if (std::abs (normalised - ranged->getValue()) > 1.0e-6f)
            ranged->setValueNotifyingHost (normalised);
    }

    // States saved before the link switch existed come from a unit whose channels ran apart.
    if (! hasLink)
        if (auto* link = apvts.getParameter (velmar::ids::link))
            link->setValueNotifyingHost (0.0f);

    presetManager.syncFromState();
}
