// The parameter set: identifiers, ranges, mappings, defaults and display texts.

#include "core/ParameterText.h"
#include "core/PluginProcessor.h"

const char* const VelmarTwinAudioProcessor::channelParams[numChannelParams] = {
    "threshold", "ratio", "attack", "release", "output", "gate",
    "gateRate",  "comp",  "peak",   "hard",    "meterOut"
};

juce::String VelmarTwinAudioProcessor::pid (const char* base, int channel)
{
    return juce::String (base) + (channel == 0 ? "_A" : "_B");
}

float VelmarTwinAudioProcessor::slopeFromKnob (float knob)
{
    // Slopes of 1:1, 1.5:1, 2:1, 4:1, 8:1, 20:1 and infinity, evenly spaced over the knob's travel.
    // Interpolating the slope rather than the ratio keeps the bottom of the travel gentle.
    static constexpr float anchors[] = { 0.0f, 1.0f / 3.0f, 0.5f, 0.75f, 0.875f, 0.95f, 1.0f };

    if (knob < 0.0f)
        return 0.0f;
    if (knob > 1.0f)
        return 1.0f;

    const auto x = 6.0f * knob;
    const auto i = std::min (5, (int) x);
    return anchors[i] + (x - (float) i) * (anchors[i + 1] - anchors[i]);
}

namespace
{
using Apvts = juce::AudioProcessorValueTreeState;
using FloatAttributes = juce::AudioParameterFloatAttributes;
using BoolAttributes = juce::AudioParameterBoolAttributes;

constexpr int parameterVersion = 1;

// Geometric mapping for time controls: equal knob travel multiplies the time by the same factor.
juce::NormalisableRange<float> logRange (float min, float max)
{
    return { min, max,
             [] (float start, float end, float p) { return start * std::pow (end / start, p); },
             [] (float start, float end, float v) { return std::log (v / start) / std::log (end / start); } };
}

juce::NormalisableRange<float> linearRange (float min, float max, float step) { return { min, max, step }; }

template <typename TextFunction>
FloatAttributes floatAttributes (const char* unit, TextFunction toText)
{
    return FloatAttributes().withLabel (unit).withStringFromValueFunction ([toText] (float v, int) { return toText (v); });
}

std::unique_ptr<juce::RangedAudioParameter> makeFloat (const juce::String& id, const juce::String& name,
                                                       juce::NormalisableRange<float> range, float defaultValue,
                                                       FloatAttributes attributes)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, parameterVersion }, name, range,
                                                        defaultValue, attributes);
}

std::unique_ptr<juce::RangedAudioParameter> makeSwitch (const juce::String& id, const juce::String& name,
                                                        bool defaultValue, BoolAttributes attributes = {})
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, parameterVersion }, name, defaultValue,
                                                       attributes);
}

void addChannel (Apvts::ParameterLayout& layout, int channel)
{
    using P = VelmarTwinAudioProcessor;
    const auto id = [channel] (const char* base) { return P::pid (base, channel); };
    const auto name = [channel] (const char* base) { return juce::String (base) + (channel == 0 ? " A" : " B"); };

    layout.add (makeFloat (id ("threshold"), name ("Threshold"), linearRange (-40.0f, 20.0f, 0.1f), -10.0f,
                           floatAttributes ("dBu", velmar::text::threshold)),
                makeFloat (id ("ratio"), name ("Ratio"), linearRange (0.0f, 1.0f, 0.001f), 0.5f,
                           floatAttributes ("", velmar::text::ratio)),
                makeFloat (id ("attack"), name ("Attack"), logRange (0.1f, 200.0f), 3.0f,
                           floatAttributes ("ms", velmar::text::attack)),
                makeFloat (id ("release"), name ("Release"), logRange (0.05f, 3.0f), 0.15f,
                           floatAttributes ("s", velmar::text::release)),
                makeFloat (id ("output"), name ("Output"), linearRange (-20.0f, 20.0f, 0.1f), 0.0f,
                           floatAttributes ("dB", velmar::text::output)),
                makeFloat (id ("gate"), name ("Gate"), linearRange (P::gateOffDbu, -10.0f, 0.1f), P::gateOffDbu,
                           floatAttributes ("dBu", velmar::text::gate)),
                makeFloat (id ("gateRate"), name ("Gate Rate"), logRange (0.02f, 2.0f), 0.05f,
                           floatAttributes ("s", velmar::text::gateRate)),
                makeSwitch (id ("comp"), name ("Comp/Limit In"), true),
                makeSwitch (id ("peak"), name ("Peak (off = RMS)"), true),
                makeSwitch (id ("hard"), name ("Hard Knee (off = Soft)"), false),
                makeSwitch (id ("meterOut"), name ("Meter Output (off = Input)"), true));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VelmarTwinAudioProcessor::createLayout()
{
    Apvts::ParameterLayout layout;
    addChannel (layout, 0);
    addChannel (layout, 1);

    layout.add (makeSwitch (velmar::ids::link, "Stereo Link", true),
                makeSwitch (velmar::ids::power, "Power", true),
                makeSwitch (velmar::ids::scExternal, "Side-Chain External", false,
                            BoolAttributes().withStringFromValueFunction (
                                [] (bool on, int) { return velmar::text::sidechainSource (on); })));
    return layout;
}
