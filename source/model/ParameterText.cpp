/*
 * Turns a parameter's plain value into the text hosts and the panel show. `format` is the one
 * entry point: it picks the rendering from the row's Format, adds the row's unit, and lets the
 * row's end labels take the place of numbers. The named helpers only choose a row from
 * `params::channel` or `params::global`. The ratio knob's text goes through `laws::slopeFromKnob`,
 * so it names the ratio the signal path will actually apply.
 */
#include "model/ParameterText.h"

#include "model/ControlLaws.h"

namespace velmar::text
{
namespace
{
// Fixed: exactly N decimals. General: the stream default of up to six significant digits.
juce::String fixed (float value, int decimals) { return juce::String ((double) value, decimals); }
juce::String general (double value) { return juce::String (value, 0); }

juce::String withUnit (const juce::String& number, const params::Spec& spec) { return number + " " + spec.unit; }

// Knob positions outside 0 to 1 clamp to the ends. Knob 0.5 gives slope 0.75, so r = 1 / 0.25 = 4
// and the text is "4.0:1". Knob 0.8333 gives slope 0.95, so r = 20 and the text is "20:1".
juce::String ratioText (const params::Spec& spec, float knob)
{
    const auto infinity = juce::String::fromUTF8 (spec.labels.atMax);
    if (knob < 0.0f)
        return "1.0:1";
    if (knob > 1.0f)
        return infinity;

    const auto slope = laws::slopeFromKnob (knob);
    // At the top of the travel the slope reaches 1. This check returns the label before `1 -
    // slope` can be zero in the division.
    if (slope >= 0.999f)
        return infinity;

    const auto r = 1.0f / (1.0f - slope);
    if (r >= laws::infiniteRatio)
        return infinity;

    return (r < 10.0f ? fixed (r, 1) : general ((double) r)) + ":1";
}
} // namespace

juce::String format (const params::Spec& spec, float value)
{
    const auto& labels = spec.labels;
    switch (spec.format)
    {
        case params::Format::decibels:
            // On the gate row, -70 and anything up to -69.99 shows "Off". Rows without an `atMin`
            // label always show a number.
            if (labels.atMin != nullptr && value <= labels.minEdge)
                return juce::String::fromUTF8 (labels.atMin);
            return withUnit (fixed (value, 1), spec);
        case params::Format::ratio: return ratioText (spec, value);
        case params::Format::milliseconds:
            // 3 shows as "3.0 ms", and 15.5 as "15.5 ms" through the general form.
            return withUnit (value < 10.0f ? fixed (value, 1) : general ((double) value), spec);
        case params::Format::seconds: return withUnit (fixed (value, 2), spec);
        case params::Format::millisecondsBelowOneSecond:
            // 0.05 s shows as "50 ms", and 1.0 as "1.00 s".
            if (value < 1.0f)
                return general ((double) value * 1000.0) + " ms";
            return withUnit (fixed (value, 2), spec);
        case params::Format::onOff: break;
    }

    // Any value above 0.5 counts as on. A labelled switch shows its own text: the side-chain row
    // shows "Internal" or "External".
    const auto on = value > 0.5f;
    if (const auto* label = on ? labels.atMax : labels.atMin)
        return juce::String::fromUTF8 (label);
    return on ? "On" : "Off";
}

juce::String threshold (float dBu) { return format (params::channel[ids::threshold], dBu); }
juce::String ratio (float knob) { return format (params::channel[ids::ratio], knob); }
juce::String attack (float ms) { return format (params::channel[ids::attack], ms); }
juce::String release (float seconds) { return format (params::channel[ids::release], seconds); }
juce::String output (float dB) { return format (params::channel[ids::output], dB); }
juce::String gate (float dBu) { return format (params::channel[ids::gate], dBu); }
juce::String gateRate (float seconds) { return format (params::channel[ids::gateRate], seconds); }
juce::String sidechainSource (bool external)
{
    return format (params::global[params::scExternal], external ? 1.0f : 0.0f);
}
} // namespace velmar::text
