/*
 * Builds the renderer's list of the plug-in's parameters from params::all() once and answers every
 * lookup, description and --set check from that one list. parameterCatalogue() keeps the list in a
 * function-local static, and findParameterInfo, parameterIds, parameterTable and checkSetting all
 * read it. checkSetting turns the user's text into the plain-value text the plug-in converts:
 * switches by word, numbers by a strict parse plus a range check with a small float slack.
 * describeRange, describeDefault and the error messages share formatNumber, so a value prints the
 * same way everywhere.
 */
#include "ParameterCatalogue.h"

#include "Spelling.h"

namespace velmar::render
{
namespace
{
// One ParameterInfo per params::all() entry, in the same order. Range, unit and meaning are
// copied, and a pointer to the spec itself is kept for idOnChannel, labels and the ganged and
// inPresets flags.
std::vector<ParameterInfo> makeCatalogue()
{
    std::vector<ParameterInfo> catalogue;
    for (const auto& entry : params::all())
        catalogue.push_back ({ juce::String (entry.id), entry.spec->range, entry.spec->unit, entry.spec->meaning,
                               entry.spec, entry.channelIndex });
    return catalogue;
}

// Accepts only a complete decimal number: "-20" and "0.5" but not "-20dB" or "1,5", which a
// lenient reading would silently turn into something else.
bool parseNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim().toStdString();
    if (trimmed.empty())
        return false;

    char* end = nullptr;
    // strtod stops at the first character it cannot use, so the end pointer must reach the end of
    // the trimmed text: "-20dB" stops at 'd' and is refused. isfinite refuses "inf", "nan" and
    // values such as "1e999" that overflow to infinity.
    value = std::strtod (trimmed.c_str(), &end);
    return end == trimmed.c_str() + trimmed.size() && std::isfinite (value);
}

juce::String formatNumber (float value)
{
    // Three decimals, then trailing zeros and a bare point go: 0.05f gives "0.050" and then
    // "0.05", and -40.0f gives "-40.000", then "-40.", then "-40".
    return juce::String (value, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}
} // namespace

juce::String ParameterInfo::idOnChannel (int otherChannel) const
{
    // Global switches have no per-channel copy. For a channel control, the pointer difference is
    // the spec's offset within params::channel, read as its ChannelParam, which only holds while
    // spec points into that array.
    if (channelIndex < 0)
        return id;
    return params::channelId ((ids::ChannelParam) (spec - params::channel), otherChannel);
}

const std::vector<ParameterInfo>& parameterCatalogue()
{
    // Built on the first call and never rebuilt, so the pointers findParameterInfo returns stay
    // valid for the rest of the program.
    static const auto catalogue = makeCatalogue();
    return catalogue;
}

const ParameterInfo* findParameterInfo (const juce::String& id)
{
    // Linear search with an exact, case-sensitive comparison; an unknown id gives nullptr.
    for (const auto& info : parameterCatalogue())
        if (info.id == id)
            return &info;
    return nullptr;
}

juce::StringArray parameterIds()
{
    juce::StringArray ids;
    for (const auto& info : parameterCatalogue())
        ids.add (info.id);
    return ids;
}

juce::String validIdentifierList() { return parameterIds().joinIntoString (", "); }

juce::String describeRange (const ParameterInfo& info)
{
    if (info.range.isSwitch)
        return "on or off";
    // trimEnd drops the trailing space a unitless range leaves: "0 to 1 " becomes "0 to 1".
    return (formatNumber (info.range.min) + " to " + formatNumber (info.range.max) + " " + info.unit).trimEnd();
}

juce::String describeDefault (const ParameterInfo& info)
{
    if (info.range.isSwitch)
        return info.range.defaultValue > 0.5f ? "on" : "off";
    return formatNumber (info.range.defaultValue);
}

juce::String parameterTable()
{
    // Channel B's rows would repeat channel A's word for word; they share one line.
    const auto column = [] (juce::String text, int width) { return text.paddedRight (' ', width) + " "; };
    juce::String text;
    for (const auto& info : parameterCatalogue())
    {
        if (info.channelIndex == 1)
            continue;
        // Channel A's row names both ids, its own and channel B's from idOnChannel (1), so the
        // skipped B rows still appear.
        const auto name = info.channelIndex == 0 ? info.id + ", " + info.idOnChannel (1) : info.id;
        // paddedRight only pads and never cuts, so a name longer than 26 characters pushes the
        // later columns of that line to the right.
        text << "  " << column (name, 26) << column (describeRange (info), 22) << column (describeDefault (info), 7)
             << info.meaning << "\n";
    }
    return text;
}

juce::Result checkSetting (const ParameterSetting& setting, juce::String& plainText)
{
    const auto* info = findParameterInfo (setting.id);
    // Unknown ids fail with a spelling suggestion and the full list of valid identifiers.
    if (info == nullptr)
        return juce::Result::fail ("unknown parameter '" + setting.id + "'" + didYouMean (parameterIds(), setting.id)
                                   + "; valid identifiers: " + validIdentifierList());

    const auto& range = info->range;
    // Trimmed and lowercased, so " ON " and "On" both count as "on".
    const auto word = setting.value.trim().toLowerCase();

    if (range.isSwitch)
    {
        // A switch with labels (the key source's) also answers to the words its panel shows.
        const auto& labels = info->spec->labels;
        const auto isLabel = [&word] (const char* label) {
            return label != nullptr && word == juce::String::fromUTF8 (label).toLowerCase();
        };
        if (juce::StringArray { "on", "true", "1" }.contains (word) || isLabel (labels.atMax))
        {
            plainText = "1";
            return juce::Result::ok();
        }

        if (juce::StringArray { "off", "false", "0" }.contains (word) || isLabel (labels.atMin))
        {
            plainText = "0";
            return juce::Result::ok();
        }

        return juce::Result::fail (setting.id + "=" + setting.value + ": a switch takes on or off (or 1 or 0)");
    }

    double value = 0.0;
    if (! parseNumber (setting.value, value))
        return juce::Result::fail (setting.id + "=" + setting.value + ": not a number; " + setting.id + " takes "
                                   + describeRange (*info) + ", for example " + setting.id + "="
                                   + formatNumber (range.defaultValue));

    // The ends are floats; a little slack lets "0.05" pass for a range that ends at 0.05f.
    const auto slack = 1.0e-5 * (range.max - range.min);
    if (value < range.min - slack || value > range.max + slack)
        return juce::Result::fail (setting.id + "=" + setting.value + " is outside its range " + describeRange (*info));

    // The value is clamped to the exact ends, then written with six decimals, so 20.0005 is stored
    // as "20.000000".
    plainText = juce::String (juce::jlimit ((double) range.min, (double) range.max, value), 6);
    return juce::Result::ok();
}
} // namespace velmar::render
