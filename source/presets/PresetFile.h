#pragma once

#include <juce_core/juce_core.h>

#include "ProductIdentity.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmar::presetfile
{
// A user preset file: an <OrrowellPreset> root with one <PARAM id="..." value="..."/> per
// parameter, values in plain units. Framework-light, so tools that drive a hosted plug-in read
// a file exactly as the plug-in's own preset loader does.
inline constexpr const char* rootTag = "OrrowellPreset";
inline constexpr const char* paramTag = "PARAM";
inline constexpr const char* extension = ".vtwn";

// User presets live in <user configuration folder>/<maker>/<product>/<presets>, one file each.
inline constexpr const char* makerFolder = identity::vendor;
inline constexpr const char* productName = identity::productName;
inline constexpr const char* presetsFolder = "Presets";

// The folder of `product`'s user presets (see UserFolder.h for the configuration folder).
juce::File userFolder (const juce::String& product = productName);

bool isPreset (const juce::XmlElement&);

// A preset file is a few kilobytes; anything larger than this is not one, and is not read.
inline constexpr size_t maxFileBytes = 1 << 20;

// A preset file as read: its document (null when it cannot be read as XML), and why it cannot be
// loaded, empty when it can ("it is not readable XML", "it is not a Velmar Twin preset (its root
// is <...>)", "it is not a regular file", "it cannot be read (Permission denied)", "it is larger
// than 1.0 MB", "it nests elements more than 64 levels deep"). Every tool that lists or loads user
// presets gives these reasons.
struct ReadPreset
{
    std::unique_ptr<juce::XmlElement> xml;
    juce::String problem;
};

ReadPreset read (const juce::File& file);

// "cannot be loaded: <problem>", as the tools say it after a preset's name or file.
juce::String cannotBeLoaded (const juce::String& problem);

// How a listing marks a preset that cannot be loaded: "[cannot be loaded: <problem>]".
juce::String cannotBeLoadedMark (const juce::String& problem);

// The plain value a preset load gives the parameter `id`, or nothing when the file does not name
// it (the load then resets it to its default). The last <PARAM> naming it wins; its value reads
// as the framework reads numbers (leading digits; no number is 0), and a NaN counts as absent,
// since it would pass the range's clamping and reach the audio path.
std::optional<float> plainValueFor (const juce::XmlElement& preset, const juce::String& id);

struct NamedValue
{
    juce::String id;
    juce::String text; // as written in the file
    float plain; // as a load reads it
};

// Every parameter the file names, once each, with the value a load reads for it, in the order
// of the identifiers' first appearance.
std::vector<NamedValue> namedValues (const juce::XmlElement& preset);

// The shortest decimal text that a load reads back as exactly `plain` ("3", "0.1", "-30.5").
juce::String valueText (float plain);

// A preset document as a save writes it: `product`, the preset's `name` and format version 1 on
// the root, then one <PARAM> per value (identifier, plain value as valueText), in the order given.
juce::XmlElement makeDocument (const juce::String& product, const juce::String& name,
                               const std::vector<std::pair<juce::String, float>>& plainValues);

// Writes `document` in place of `target`, all or nothing: ok once the new document is there, a
// failure saying why with `target` as it was (absent, or the old document).
juce::Result writeReplacing (const juce::XmlElement& document, const juce::File& target);
} // namespace velmar::presetfile
