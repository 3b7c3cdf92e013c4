#include "ParameterCatalogue.h"

#include "Spelling.h"
#include "core/ParameterIds.h"

namespace velmar::render
{
namespace
{
struct ChannelBase
{
    ids::ChannelParam index;
    const char* base;
    const char* unit;
    const char* meaning;
};

// Indexed like the plug-in's channel table, so the ranges line up entry for entry.
constexpr ChannelBase channelBases[] = {
    { ids::threshold, "threshold", "dBu", "compressor threshold; 0 dBFS = +18 dBu" },
    { ids::ratio, "ratio", "knob position", "0 = 1:1, 0.5 = 4:1, 0.667 = 8:1, 0.833 = 20:1, 1 = limit" },
    { ids::attack, "attack", "ms", "detector attack (peak mode only)" },
    { ids::release, "release", "s", "detector release (peak mode only)" },
    { ids::output, "output", "dB", "output (make-up) gain" },
    { ids::gate, "gate", "dBu", "gate threshold; -70 = gate off" },
    { ids::gateRate, "gateRate", "s", "how fast the gate closes and opens" },
    { ids::comp, "comp", "", "Comp/Limit In: the compressor stage is in" },
    { ids::peak, "peak", "", "on = peak detection, off = RMS (fixed timing)" },
    { ids::hard, "hard", "", "on = hard knee, off = soft knee" },
    { ids::meterOut, "meterOut", "", "meter source (output or input); does not change the sound" },
};

static_assert (std::size (channelBases) == ids::numChannelParams);
static_assert (std::size (ranges::channel) == ids::numChannelParams);

std::vector<ParameterInfo> makeCatalogue()
{
    std::vector<ParameterInfo> catalogue;

    for (const auto* suffix : { "_A", "_B" })
        for (const auto& base : channelBases)
            catalogue.push_back ({ juce::String (base.base) + suffix, ranges::channel[base.index], base.unit, base.meaning });

    catalogue.push_back ({ ids::link, ranges::link, {}, "Stereo Link: B follows A, both detectors key from either" });
    catalogue.push_back ({ ids::power, ranges::power, {}, "off passes the audio through untouched" });
    catalogue.push_back ({ ids::scExternal, ranges::scExternal, {},
                           "on (or external) keys the compressors from --sidechain" });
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
    value = std::strtod (trimmed.c_str(), &end);
    return end == trimmed.c_str() + trimmed.size() && std::isfinite (value);
}

juce::String formatNumber (float value)
{
    return juce::String (value, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}
} // namespace

const std::vector<ParameterInfo>& parameterCatalogue()
{
    static const auto catalogue = makeCatalogue();
    return catalogue;
}

const ParameterInfo* findParameterInfo (const juce::String& id)
{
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

juce::String validIdentifierList()
{
    return parameterIds().joinIntoString (", ");
}

juce::String describeRange (const ParameterInfo& info)
{
    if (info.range.isSwitch)
        return "on or off";
    return formatNumber (info.range.min) + " to " + formatNumber (info.range.max) + " " + info.unit;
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
        if (info.id.endsWith ("_B"))
            continue;
        const auto name = info.id.endsWith ("_A") ? info.id + ", " + info.id.dropLastCharacters (2) + "_B" : info.id;
        text << "  " << column (name, 26) << column (describeRange (info), 22) << column (describeDefault (info), 7)
             << info.meaning << "\n";
    }
    return text;
}

juce::Result checkSetting (const ParameterSetting& setting, juce::String& plainText)
{
    const auto* info = findParameterInfo (setting.id);
    if (info == nullptr)
        return juce::Result::fail ("unknown parameter '" + setting.id + "'" + didYouMean (parameterIds(), setting.id)
                                   + "; valid identifiers: " + validIdentifierList());

    const auto& range = info->range;
    const auto word = setting.value.trim().toLowerCase();

    if (range.isSwitch)
    {
        if (juce::StringArray { "on", "true", "1" }.contains (word)
            || (setting.id == ids::scExternal && word == "external"))
        {
            plainText = "1";
            return juce::Result::ok();
        }

        if (juce::StringArray { "off", "false", "0" }.contains (word)
            || (setting.id == ids::scExternal && word == "internal"))
        {
            plainText = "0";
            return juce::Result::ok();
        }

        return juce::Result::fail (setting.id + "=" + setting.value + ": a switch takes on or off (or 1 or 0)");
    }

    double value = 0.0;
    if (! parseNumber (setting.value, value))
        return juce::Result::fail (setting.id + "=" + setting.value + ": not a number; " + setting.id + " takes "
                                   + formatNumber (range.min) + " to " + formatNumber (range.max) + " "
                                   + info->unit + ", for example " + setting.id + "="
                                   + formatNumber (range.defaultValue));

    // The ends are floats; a little slack lets "0.05" pass for a range that ends at 0.05f.
    const auto slack = 1.0e-5 * (range.max - range.min);
    if (value < range.min - slack || value > range.max + slack)
        return juce::Result::fail (setting.id + "=" + setting.value + " is outside its range " + formatNumber (range.min)
                                   + " to " + formatNumber (range.max) + " " + info->unit);

    plainText = juce::String (juce::jlimit ((double) range.min, (double) range.max, value), 6);
    return juce::Result::ok();
}
} // namespace velmar::render
