#include "presets/PresetApplier.h"

#include <cmath>

#include "presets/PresetFile.h"
#include "presets/PresetValues.h"

namespace velmar
{
namespace
{
bool moves (const juce::RangedAudioParameter& p, float normalised)
{
    return std::abs (normalised - p.getValue()) >= 1.0e-6f;
}

// True on the message thread, and also when there is no message manager at all (a tool, a test):
// the caller is then the only thread there is, and tells the host and the listeners itself.
bool isMessageThreadOrNoMessageManager()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

// The parameters' listeners: the panel, the parameter tree, an LV2 host's ports; a VST3 wrapper
// passes on only values its host does not hold yet. Each hears the value its parameter holds as
// it is told.
void tellListeners (const PresetApplier::Values& values)
{
    for (const auto& written : values)
        written.first->sendValueChangedMessageToListeners (written.first->getValue());
}
} // namespace

PresetApplier::PresetApplier (juce::AudioProcessorValueTreeState& s, juce::StringArray excluded)
    : state (s), excludedIds (std::move (excluded))
{}

std::vector<juce::RangedAudioParameter*> PresetApplier::managedParameters() const
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* p : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! excludedIds.contains (ranged->getParameterID()))
                result.push_back (ranged);
    return result;
}

std::optional<PresetApplier::Values> PresetApplier::valuesOf (const PresetEntry& entry,
                                                              const std::vector<FactoryPreset>& factory) const
{
    std::unique_ptr<juce::XmlElement> xml;
    if (! entry.isFactory)
    {
        auto preset = presetfile::read (entry.file);
        if (preset.problem.isNotEmpty())
            return std::nullopt;
        xml = std::move (preset.xml);
    }

    const auto resolved =
        entry.isFactory ? resolvedValues (factory[(size_t) entry.factoryIndex]) : resolvedValues (*xml);

    Values values;
    for (const auto& [parameter, plain] : resolved)
        if (auto* p = state.getParameter (juce::String (parameter.id));
            p != nullptr && ! excludedIds.contains (p->getParameterID()))
            values.emplace_back (p, p->convertTo0to1 (plain));
    return values;
}

void PresetApplier::apply (const Values& values, const std::function<void()>& selectLoaded)
{
    // Only what moves is written and told, so listeners hear of real changes alone.
    Values moved;
    for (const auto& [p, value] : values)
        if (moves (*p, value))
            moved.emplace_back (p, value);

    const auto onMessageThreadOrWithoutOne = isMessageThreadOrNoMessageManager();
    {
        const ChannelGang::ScopedSuspension standAside (gang);
        for (const auto& [p, value] : moved)
        {
            // On the message thread the host hears of the values all at once, below; from the
            // host's own thread the wrapper passes each on with the next processed block, and a
            // VST3 host has read them all again before its call returns (the framework patch in
            // cmake/juce-patches).
            if (onMessageThreadOrWithoutOne)
                static_cast<juce::AudioProcessorParameter*> (p)->setValue (value);
            else
                p->setValueNotifyingHost (value);
        }
    }

    if (selectLoaded)
        selectLoaded();

    if (onMessageThreadOrWithoutOne)
    {
        // The host first, all values at once: the VST3 wrapper has the host read every value
        // again rather than hear of each as an edit.
        state.processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
        tellListeners (moved);
    }
}
} // namespace velmar
