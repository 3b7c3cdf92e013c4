#include "presets/PresetFile.h"

#include "presets/UserFolder.h"

#include <cmath>

namespace velmar::presetfile
{
juce::File userFolder (const juce::String& product)
{
    return userConfigurationFolder().getChildFile (makerFolder).getChildFile (product).getChildFile (presetsFolder);
}

bool isPreset (const juce::XmlElement& xml) { return xml.hasTagName (rootTag); }

namespace
{
// One rule for both readers below: the last readable value wins.
std::optional<float> lastValue (const juce::XmlElement& preset, const juce::String& id, juce::String* text)
{
    std::optional<float> value;
    for (auto* child : preset.getChildIterator())
    {
        if (! child->hasTagName (paramTag) || child->getStringAttribute ("id") != id)
            continue;

        const auto v = (float) child->getDoubleAttribute ("value", 0.0);
        if (std::isnan (v))
            continue;

        value = v;
        if (text != nullptr)
            *text = child->getStringAttribute ("value");
    }
    return value;
}
} // namespace

std::optional<float> plainValueFor (const juce::XmlElement& preset, const juce::String& id)
{
    return lastValue (preset, id, nullptr);
}

std::vector<NamedValue> namedValues (const juce::XmlElement& preset)
{
    std::vector<NamedValue> values;
    juce::StringArray seen;
    for (auto* child : preset.getChildWithTagNameIterator (paramTag))
    {
        const auto id = child->getStringAttribute ("id");
        if (id.isEmpty() || seen.contains (id))
            continue;
        seen.add (id);

        juce::String text;
        if (const auto value = lastValue (preset, id, &text))
            values.push_back ({ id, text, *value });
    }
    return values;
}
} // namespace velmar::presetfile
