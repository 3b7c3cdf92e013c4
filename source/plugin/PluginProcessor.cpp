/*
 * Builds the processor. It declares a stereo main input and output plus a stereo side-chain input,
 * and creates the parameter tree and a preset manager over the factory list. It caches raw
 * pointers to each channel's parameter values and to the link, power and side-chain switches, so
 * the audio thread reads them without lookups. The editor receives the tree, the presets, the
 * meter feed, and a scale getter and setter that read the live state when called.
 */
#include "plugin/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "model/ParameterTable.h"
#include "plugin/SessionState.h"
#include "presets/PresetFile.h"

#include "ProductIdentity.h"

namespace velmar
{
namespace
{
// Copies the table's preset-agnostic ids into the StringArray form that the preset manager's
// constructor takes.
juce::StringArray presetAgnosticIds()
{
    juce::StringArray ids;
    for (const auto& id : velmar::params::presetAgnosticIds())
        ids.add (juce::String (id));
    return ids;
}

bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

juce::AudioProcessor::BusesProperties VelmarTwinAudioProcessor::defaultBuses()
{
    // The side-chain is the second input bus, so index 1 on the input side refers to it in the
    // layout check and in the audio code.
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true);
}

VelmarTwinAudioProcessor::VelmarTwinAudioProcessor()
    : juce::AudioProcessor (defaultBuses()), apvts (*this, nullptr, "VelmarTwin", createLayout()),
      presetManager (apvts, velmar::makeFactoryList(), velmar::presetfile::productName, velmar::presetfile::extension,
                     presetAgnosticIds())
{
    // Fills one pointer per channel parameter for each of the two channels, in ChannelParam order,
    // so params[i] matches ids::ChannelParam i.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < velmar::ids::numChannelParams; ++i)
            channels[(size_t) c].params[(size_t) i] =
                apvts.getRawParameterValue (velmar::params::channelId ((velmar::ids::ChannelParam) i, c));

    linkValue = apvts.getRawParameterValue (velmar::ids::link);
    powerValue = apvts.getRawParameterValue (velmar::ids::power);
    scExternalValue = apvts.getRawParameterValue (velmar::ids::scExternal);
    // Publishes meter values before any block runs.
    publishRestingMeters();
}

VelmarTwinAudioProcessor::~VelmarTwinAudioProcessor() = default;

const juce::String VelmarTwinAudioProcessor::getName() const { return identity::productName; }

double VelmarTwinAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VelmarTwinAudioProcessor::acceptsMidi() const { return false; }
bool VelmarTwinAudioProcessor::producesMidi() const { return false; }
bool VelmarTwinAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VelmarTwinAudioProcessor::createEditor()
{
    // The live tree is read each time: a restore replaces it.
    return new velmar::VelmarTwinAudioProcessorEditor (
        { apvts, presetManager, meters, [this] { return velmar::session::scale (apvts.state); },
          [this] (double s) { velmar::session::setScale (apvts.state, s); } });
}
bool VelmarTwinAudioProcessor::hasEditor() const { return true; }

bool VelmarTwinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOut = layouts.getMainOutputChannelSet();
    if (! isMonoOrStereo (mainOut))
        return false;

    // Needs a main input matching the output: for example, mono in with stereo out is refused
    // here.
    if (layouts.inputBuses.isEmpty() || layouts.getMainInputChannelSet() != mainOut)
        return false;

    // A layout with only the main input has no side-chain to check; a disabled side-chain is
    // accepted too.
    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.getChannelSet (true, 1);
        if (! sidechain.isDisabled() && ! isMonoOrStereo (sidechain))
            return false;
    }
    return true;
}
} // namespace velmar

// The framework's entry point for making an instance; the caller owns the returned object.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new velmar::VelmarTwinAudioProcessor(); }
