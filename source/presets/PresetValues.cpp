/*
 * Builds, for every parameter whose spec has inPresets set, the plain value a preset gives it, in
 * the order params::all() yields them. Both overloads share resolve and differ only in the lookup
 * they pass: one scans a factory preset's pairs, the other asks the preset file.
 */
#include "presets/PresetValues.h"

#include <optional>

#include "presets/PresetFile.h"

namespace velmar
{
namespace
{
template <typename ValueOf>
std::vector<ResolvedValue> resolve (ValueOf valueOf)
{
    std::vector<ResolvedValue> values;
    for (auto& entry : params::all())
        if (entry.spec->inPresets)
        {
            // A lookup that finds nothing falls back to the spec's default, so a parameter the
            // preset leaves out still gets an entry.
            const auto plain = valueOf (juce::String (entry.id)).value_or (entry.spec->range.defaultValue);
            values.push_back ({ std::move (entry), plain });
        }
    return values;
}
} // namespace

std::vector<ResolvedValue> resolvedValues (const FactoryPreset& preset)
{
    return resolve ([&preset] (const juce::String& id) {
        std::optional<float> found;
        // The scan runs to the end rather than stopping at the first match, so a repeated id takes
        // its last value.
        for (const auto& [named, value] : preset.values)
            if (named == id)
                found = value; // the last one counts, as in a file
        return found;
    });
}

std::vector<ResolvedValue> resolvedValues (const juce::XmlElement& presetFile)
{
    return resolve ([&presetFile] (const juce::String& id) { return presetfile::plainValueFor (presetFile, id); });
}
} // namespace velmar
