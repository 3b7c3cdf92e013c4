// The parameter set as the framework registers it, built row by row from the parameter table.

#include "model/ControlLaws.h"
#include "model/ParameterTable.h"
#include "model/ParameterText.h"
#include "model/ValueParser.h"
#include "plugin/PluginProcessor.h"

namespace velmar
{
namespace
{
// Hosts key automation by identifier and this version; it stays 1 as long as no parameter's
// meaning changes.
constexpr int parameterVersion = 1;

juce::NormalisableRange<float> toNormalisableRange (const velmar::ranges::Range& r)
{
    if (! r.logarithmic)
        return { r.min, r.max, r.step };

    // Geometric mapping for time controls: equal knob travel multiplies the time by the same factor.
    return { r.min, r.max, [] (float start, float end, float p) { return start * std::pow (end / start, p); },
             [] (float start, float end, float v) { return std::log (v / start) / std::log (end / start); } };
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const velmar::params::Entry& entry)
{
    const auto& spec = *entry.spec;
    const juce::ParameterID id { juce::String (entry.id), parameterVersion };
    const juce::String name (entry.name);

    if (spec.range.isSwitch)
    {
        // Plain on/off switches keep the framework's own texts; a switch with labels shows them.
        auto attributes = juce::AudioParameterBoolAttributes();
        if (spec.labels.atMax != nullptr)
            attributes = attributes
                             .withStringFromValueFunction ([row = entry.spec] (bool on, int) {
                                 return velmar::text::format (*row, on ? 1.0f : 0.0f);
                             })
                             .withValueFromStringFunction ([row = entry.spec] (const juce::String& typed) {
                                 // What the table cannot read falls to the framework's own reading of a number.
                                 if (const auto value = velmar::text::parse (*row, typed.toStdString()))
                                     return *value > 0.5f;
                                 return typed.getIntValue() != 0;
                             });
        return std::make_unique<juce::AudioParameterBool> (id, name, spec.range.defaultValue > 0.5f, attributes);
    }

    const auto attributes =
        juce::AudioParameterFloatAttributes()
            .withLabel (spec.unit)
            .withStringFromValueFunction ([row = entry.spec] (float v, int) { return velmar::text::format (*row, v); })
            .withValueFromStringFunction ([row = entry.spec] (const juce::String& typed) {
                // What the table cannot read falls to the framework's own reading of a number.
                return velmar::text::parse (*row, typed.toStdString()).value_or (typed.getFloatValue());
            });
    return std::make_unique<juce::AudioParameterFloat> (id, name, toNormalisableRange (spec.range),
                                                        spec.range.defaultValue, attributes);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VelmarTwinAudioProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& entry : velmar::params::all())
        layout.add (makeParameter (entry));
    return layout;
}
} // namespace velmar
