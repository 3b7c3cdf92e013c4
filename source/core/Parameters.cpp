// The parameter set: identifiers, ranges, mappings, defaults and display texts.

#include "core/ParameterRanges.h"
#include "core/ParameterText.h"
#include "core/PluginProcessor.h"

// Kept in the same order as velmar::ids::ChannelParam and ranges::channel, so one enum index names
// the same control in all three tables.
const char* const VelmarTwinAudioProcessor::channelParams[numChannelParams] = {
    "threshold", "ratio", "attack", "release", "output", "gate",
    "gateRate",  "comp",  "peak",   "hard",    "meterOut"
};

juce::String VelmarTwinAudioProcessor::pid (const char* base, int channel)
{
    // Any channel other than 0 maps to B. For example ("threshold", 0) gives "threshold_A" and
    // ("threshold", 1) gives "threshold_B".
    return juce::String (base) + (channel == 0 ? "_A" : "_B");
}

float VelmarTwinAudioProcessor::slopeFromKnob (float knob)
{
    // Slopes of 1:1, 1.5:1, 2:1, 4:1, 8:1, 20:1 and infinity, evenly spaced over the knob's travel.
    // Interpolating the slope rather than the ratio keeps the bottom of the travel gentle.
    static constexpr float anchors[] = { 0.0f, 1.0f / 3.0f, 0.5f, 0.75f, 0.875f, 0.95f, 1.0f };

    // Inputs outside 0..1 are clamped to the end slopes, 0 and 1.
    if (knob < 0.0f)
        return 0.0f;
    if (knob > 1.0f)
        return 1.0f;

    const auto x = 6.0f * knob;
    // The cap at 5 keeps i + 1 inside the seven anchors when knob is 1. There x = 6 and i = 5,
    // giving 0.95 + 1 × 0.05 = 1. A mid value works the same way: knob 0.6 gives x = 3.6 and i =
    // 3, so the result is 0.75 + 0.6 × (0.875 − 0.75) = 0.825.
    const auto i = std::min (5, (int) x);
    return anchors[i] + (x - (float) i) * (anchors[i + 1] - anchors[i]);
}

namespace
{
using Apvts = juce::AudioProcessorValueTreeState;
using FloatAttributes = juce::AudioParameterFloatAttributes;
using BoolAttributes = juce::AudioParameterBoolAttributes;

// Every ParameterID created below carries this version hint.
constexpr int parameterVersion = 1;

juce::NormalisableRange<float> toNormalisableRange (const velmar::ranges::Range& r)
{
    if (! r.logarithmic)
        return { r.min, r.max, r.step };

    // Geometric mapping for time controls: equal knob travel multiplies the time by the same factor.
    return { r.min, r.max,
             [] (float start, float end, float p) { return start * std::pow (end / start, p); },
             [] (float start, float end, float v) { return std::log (v / start) / std::log (end / start); } };
}

template <typename TextFunction>
FloatAttributes floatAttributes (const char* unit, TextFunction toText)
{
    // The display text ignores the maximum-length argument. The unit is shown through the label,
    // not inside the text.
    return FloatAttributes().withLabel (unit).withStringFromValueFunction ([toText] (float v, int) { return toText (v); });
}

std::unique_ptr<juce::RangedAudioParameter> makeFloat (const juce::String& id, const juce::String& name,
                                                       const velmar::ranges::Range& range, FloatAttributes attributes)
{
    // The default is given in plain units and is turned into a normalised value through the
    // mapping above.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, parameterVersion }, name,
                                                        toNormalisableRange (range), range.defaultValue, attributes);
}

std::unique_ptr<juce::RangedAudioParameter> makeSwitch (const juce::String& id, const juce::String& name,
                                                        const velmar::ranges::Range& range,
                                                        BoolAttributes attributes = {})
{
    // Only the default of the Range is used. A switch is on when its default is above 0.5, and its
    // min, max and step play no part.
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, parameterVersion }, name,
                                                       range.defaultValue > 0.5f, attributes);
}

void addChannel (Apvts::ParameterLayout& layout, int channel)
{
    using P = VelmarTwinAudioProcessor;
    const auto id = [channel] (const char* base) { return P::pid (base, channel); };
    // Display names follow the same A/B rule as `pid`, with a space instead of an underscore, for
    // example "Gate Rate B".
    const auto name = [channel] (const char* base) { return juce::String (base) + (channel == 0 ? " A" : " B"); };

    namespace r = velmar::ranges;
    namespace t = velmar::text;
    // Parameters are added in this order, and the layout's order sets their indices. Channel A's
    // eleven controls therefore come before B's, and reordering them moves every index the host
    // sees. The switches take their defaults from ranges::channel by enum index.
    layout.add (makeFloat (id ("threshold"), name ("Threshold"), r::threshold, floatAttributes ("dBu", t::threshold)),
                makeFloat (id ("ratio"), name ("Ratio"), r::ratio, floatAttributes ("", t::ratio)),
                makeFloat (id ("attack"), name ("Attack"), r::attack, floatAttributes ("ms", t::attack)),
                makeFloat (id ("release"), name ("Release"), r::release, floatAttributes ("s", t::release)),
                makeFloat (id ("output"), name ("Output"), r::output, floatAttributes ("dB", t::output)),
                makeFloat (id ("gate"), name ("Gate"), r::gate, floatAttributes ("dBu", t::gate)),
                makeFloat (id ("gateRate"), name ("Gate Rate"), r::gateRate, floatAttributes ("s", t::gateRate)),
                makeSwitch (id ("comp"), name ("Comp/Limit In"), r::channel[velmar::ids::comp]),
                makeSwitch (id ("peak"), name ("Peak (off = RMS)"), r::channel[velmar::ids::peak]),
                makeSwitch (id ("hard"), name ("Hard Knee (off = Soft)"), r::channel[velmar::ids::hard]),
                makeSwitch (id ("meterOut"), name ("Meter Output (off = Input)"), r::channel[velmar::ids::meterOut]));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VelmarTwinAudioProcessor::createLayout()
{
    Apvts::ParameterLayout layout;
    addChannel (layout, 0);
    addChannel (layout, 1);

    // The three global switches come last, for 25 parameters in all. Only the side-chain switch
    // replaces the default on/off text.
    layout.add (makeSwitch (velmar::ids::link, "Stereo Link", velmar::ranges::link),
                makeSwitch (velmar::ids::power, "Power", velmar::ranges::power),
                makeSwitch (velmar::ids::scExternal, "Side-Chain External", velmar::ranges::scExternal,
                            BoolAttributes().withStringFromValueFunction (
                                [] (bool on, int) { return velmar::text::sidechainSource (on); })));
    return layout;
}
