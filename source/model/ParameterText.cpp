#include "model/ParameterText.h"

#include "model/ControlLaws.h"

namespace velmar::text
{
namespace
{
// Fixed: exactly N decimals. General: the stream default of up to six significant digits.
juce::String fixed (float value, int decimals) { return juce::String ((double) value, decimals); }
juce::String general (double value) { return juce::String (value, 0); }

const juce::String infinityRatio = juce::String::fromUTF8 ("\xe2\x88\x9e:1");
} // namespace

juce::String threshold (float dBu) { return fixed (dBu, 1) + " dBu"; }

juce::String ratio (float knob)
{
    if (knob < 0.0f)
        return "1.0:1";
    if (knob > 1.0f)
        return infinityRatio;

    const auto slope = laws::slopeFromKnob (knob);
    if (slope >= 0.999f)
        return infinityRatio;

    const auto r = 1.0f / (1.0f - slope);
    if (r >= laws::infiniteRatio)
        return infinityRatio;

    return (r < 10.0f ? fixed (r, 1) : general ((double) r)) + ":1";
}

juce::String attack (float ms) { return (ms < 10.0f ? fixed (ms, 1) : general ((double) ms)) + " ms"; }

juce::String release (float seconds) { return fixed (seconds, 2) + " s"; }

juce::String output (float dB) { return fixed (dB, 1) + " dB"; }

juce::String gate (float dBu)
{
    if (laws::gateIsOff (dBu))
        return "Off";
    return fixed (dBu, 1) + " dBu";
}

juce::String gateRate (float seconds)
{
    if (seconds < 1.0f)
        return general ((double) seconds * 1000.0) + " ms";
    return fixed (seconds, 2) + " s";
}

juce::String sidechainSource (bool external) { return external ? "External" : "Internal"; }

juce::String format (params::Text kind, float value)
{
    switch (kind)
    {
        case params::Text::threshold: return threshold (value);
        case params::Text::ratio: return ratio (value);
        case params::Text::attack: return attack (value);
        case params::Text::release: return release (value);
        case params::Text::output: return output (value);
        case params::Text::gate: return gate (value);
        case params::Text::gateRate: return gateRate (value);
        case params::Text::sidechainSource: return sidechainSource (value > 0.5f);
        case params::Text::onOff: break;
    }
    return value > 0.5f ? "On" : "Off";
}
} // namespace velmar::text
