#include "presets/PresetFile.h"

#include "input/FileInput.h"
#include "input/XmlInput.h"
#include "presets/UserFolder.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace velmar::presetfile
{
juce::File userFolder (const juce::String& product)
{
    return userConfigurationFolder().getChildFile (makerFolder).getChildFile (product).getChildFile (presetsFolder);
}

bool isPreset (const juce::XmlElement& xml) { return xml.hasTagName (rootTag); }

ReadPreset read (const juce::File& file)
{
    auto content = readRegularFile (file, maxFileBytes);
    if (content.problem.isNotEmpty())
        return { {}, content.problem };

    const auto text = xml::textFromBytes (content.data.getData(), content.data.getSize());
    if (const auto refusal = xml::refusalOf (text); refusal.isNotEmpty())
        return { {}, refusal };

    ReadPreset preset { juce::parseXML (text), {} };
    if (preset.xml == nullptr)
        preset.problem = "it is not readable XML";
    else if (! isPreset (*preset.xml))
        preset.problem =
            juce::String ("it is not a ") + productName + " preset (its root is <" + preset.xml->getTagName() + ">)";
    return preset;
}

juce::String cannotBeLoaded (const juce::String& problem) { return "cannot be loaded: " + problem; }

juce::String cannotBeLoadedMark (const juce::String& problem) { return "[" + cannotBeLoaded (problem) + "]"; }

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

namespace
{
// A value reads back as a load reads it: the framework's own number reading, narrowed to float.
bool readsBackAs (const juce::String& text, float plain)
{
    const auto back = (float) text.getDoubleValue();
    return std::memcmp (&back, &plain, sizeof (float)) == 0;
}
} // namespace

juce::String valueText (float plain)
{
    // The framework's reading of numbers is not always correctly rounded, so the shortest text
    // that reads back exactly through it is looked for from the shortest round trip upwards; the
    // double's text as the framework writes it, as every earlier version did, is the last resort.
    char buffer[64];
    if (const auto shortest = std::to_chars (buffer, buffer + sizeof (buffer), plain); shortest.ec == std::errc())
    {
        const juce::String text (buffer, (size_t) (shortest.ptr - buffer));
        if (readsBackAs (text, plain))
            return text;

        for (int digits = (int) text.length(); digits <= 9; ++digits)
        {
            const auto r = std::to_chars (buffer, buffer + sizeof (buffer), plain, std::chars_format::general, digits);
            if (r.ec == std::errc())
                if (const juce::String longer (buffer, (size_t) (r.ptr - buffer)); readsBackAs (longer, plain))
                    return longer;
        }
    }
    return juce::var ((double) plain).toString();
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
        param->setAttribute ("value", valueText (plain));
    }
    return document;
}

// The document goes to a hidden sibling first and is then renamed over the target, so a crash or
// a full disk never leaves a half-written preset behind. The sibling's extension keeps a leftover
// out of the list.
juce::Result writeReplacing (const juce::XmlElement& document, const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    const auto pending = folder.getNonexistentChildFile (".saving", ".tmp", false);
    juce::TemporaryFile temporary (target, pending);
    const auto cannotWrite = [&] (const juce::String& why) {
        return juce::Result::fail ("the preset folder " + folder.getFullPathName() + " cannot be written: " + why);
    };

    juce::MemoryOutputStream text;
    document.writeTo (text, {});
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return cannotWrite (out.getStatus().getErrorMessage());
        if (! out.write (text.getData(), text.getDataSize()))
            return cannotWrite ("the disk may be full");

        out.flush();
        if (out.getStatus().failed())
            return cannotWrite (out.getStatus().getErrorMessage());
    }

    // The stream reports a short write (a full disk, a file size limit) only as a false return
    // from its buffer flush, which flush() drops; the file's length tells.
    if (temporary.getFile().getSize() != (juce::int64) text.getDataSize())
        return cannotWrite ("the disk may be full");

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail (target.getFullPathName() + " cannot be replaced");
    return juce::Result::ok();
}
} // namespace velmar::presetfile
