#include "plugin/SessionState.h"

#include <cmath>

namespace velmar::session
{
namespace
{
const juce::Identifier presetNameProperty { "presetName" };
const juce::Identifier presetIsUserProperty { "presetIsUser" };
const juce::Identifier scaleProperty { "uiScale" };

// A NaN value would pass the ranges' clamping and reach the audio path; dropping the value lets
// the parameter fall back to its default instead.
void dropNaNValues (juce::XmlElement& root)
{
    for (auto* child : root.getChildIterator())
        if (child->hasAttribute ("value") && std::isnan (child->getDoubleAttribute ("value")))
            child->removeAttribute ("value");
}

// The parser keeps an attribute written twice; the tree then reads the first and saves the last,
// so a host's save and reopen would change the value. Only the first counts.
void dropRepeatedAttributes (juce::XmlElement& element)
{
    juce::StringArray names, values;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! names.contains (element.getAttributeName (i)))
        {
            names.add (element.getAttributeName (i));
            values.add (element.getAttributeValue (i));
        }

    if (names.size() != element.getNumAttributes())
    {
        element.removeAllAttributes();
        for (int i = 0; i < names.size(); ++i)
            element.setAttribute (names[i], values[i]);
    }

    for (auto* child : element.getChildIterator())
        dropRepeatedAttributes (*child);
}
} // namespace

void writeSelection (juce::ValueTree& root, const std::optional<PresetManager::Selection>& selection)
{
    if (selection.has_value())
    {
        root.setProperty (presetNameProperty, selection->name, nullptr);
        root.setProperty (presetIsUserProperty, selection->isUser, nullptr);
    }
    else
    {
        root.removeProperty (presetNameProperty, nullptr);
        root.removeProperty (presetIsUserProperty, nullptr);
    }
}

std::optional<PresetManager::Selection> takeSelection (juce::ValueTree& root)
{
    std::optional<PresetManager::Selection> result;
    if (root.hasProperty (presetNameProperty))
        result = PresetManager::Selection { root.getProperty (presetNameProperty).toString(),
                                            root.getProperty (presetIsUserProperty, false) };
    root.removeProperty (presetNameProperty, nullptr);
    root.removeProperty (presetIsUserProperty, nullptr);
    return result;
}

juce::var scale (const juce::ValueTree& liveState) { return liveState.getProperty (scaleProperty); }

void setScale (juce::ValueTree& liveState, double scale) { liveState.setProperty (scaleProperty, scale, nullptr); }

void clean (juce::XmlElement& restored)
{
    dropRepeatedAttributes (restored);
    dropNaNValues (restored);
}
} // namespace velmar::session
