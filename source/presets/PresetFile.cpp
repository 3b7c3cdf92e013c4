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

juce::XmlElement makeDocument (const juce::String& product, const juce::String& name,
                               const std::vector<std::pair<juce::String, float>>& plainValues)
{
    juce::XmlElement document (rootTag);
    document.setAttribute ("plugin", product);
    document.setAttribute ("name", name);
    document.setAttribute ("version", 1);

    for (const auto& [id, plain] : plainValues)
    {
        auto* param = document.createNewChildElement (paramTag);
        param->setAttribute ("id", id);
        param->setAttribute ("value", (double) plain);
    }
    return document;
}

// The document goes to a hidden sibling first and is then renamed over the target, so a crash or
// a full disk never leaves a half-written preset behind. The sibling's extension keeps a leftover
// out of the list.
bool writeReplacing (const juce::XmlElement& document, const juce::File& target)
{
    const auto pending = target.getParentDirectory().getNonexistentChildFile (".saving", ".tmp", false);
    juce::TemporaryFile temporary (target, pending);

    juce::MemoryOutputStream text;
    document.writeTo (text, {});
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (text.getData(), text.getDataSize()))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // The stream reports a short write (a full disk, a file size limit) only as a false return
    // from its buffer flush, which flush() drops; the file's length tells.
    if (temporary.getFile().getSize() != (juce::int64) text.getDataSize())
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace velmar::presetfile
