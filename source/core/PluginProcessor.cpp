/*
 * Sets up the processor's buses and its parameter tree, and answers the host's fixed questions as
 * an audio effect with no MIDI and no tail. The tree is built from createLayout when the processor
 * is constructed, and `isBusesLayoutSupported` limits the host to mono or stereo main buses of
 * equal width, plus an optional mono or stereo side-chain. `createPluginFilter` is the entry point
 * through which the plug-in wrapper creates each instance.
 */
#include "core/PluginProcessor.h"

#include "editor/PluginEditor.h"

namespace
{
// True for exactly these two sets; a disabled set and any wider layout are both rejected.
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

juce::AudioProcessor::BusesProperties VelmarTwinAudioProcessor::defaultBuses()
{
    // All three buses start as stereo and enabled. The side-chain is declared as the second input,
    // so it is input bus 1, which is where `isBusesLayoutSupported` looks for it.
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true);
}

// The tree's type "VelmarTwin" is the root tag that `setStateInformation` requires of saved XML,
// so renaming it makes earlier saved states get ignored.
VelmarTwinAudioProcessor::VelmarTwinAudioProcessor()
    : juce::AudioProcessor (defaultBuses()),
      apvts (*this, nullptr, "VelmarTwin", createLayout())
{
}

VelmarTwinAudioProcessor::~VelmarTwinAudioProcessor() = default;

const juce::String VelmarTwinAudioProcessor::getName() const { return "Velmar Twin"; }

void VelmarTwinAudioProcessor::prepareToPlay (double, int) {}

void VelmarTwinAudioProcessor::releaseResources() {}

void VelmarTwinAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    // Pass-through until the signal path is in place.
}

double VelmarTwinAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VelmarTwinAudioProcessor::acceptsMidi() const { return false; }
bool VelmarTwinAudioProcessor::producesMidi() const { return false; }
bool VelmarTwinAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VelmarTwinAudioProcessor::createEditor() { return new VelmarTwinAudioProcessorEditor (*this); }
bool VelmarTwinAudioProcessor::hasEditor() const { return true; }

// Programs: stubs until the preset manager exists; the host then sees the factory list.
int VelmarTwinAudioProcessor::getNumPrograms() { return 1; }
int VelmarTwinAudioProcessor::getCurrentProgram() { return 0; }
void VelmarTwinAudioProcessor::setCurrentProgram (int) {}
const juce::String VelmarTwinAudioProcessor::getProgramName (int) { return "Init"; }
void VelmarTwinAudioProcessor::changeProgramName (int, const juce::String&) {}

// State: stubs until host state persistence is built; nothing is saved or restored yet.
void VelmarTwinAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void VelmarTwinAudioProcessor::setStateInformation (const void*, int) {}

bool VelmarTwinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOut = layouts.getMainOutputChannelSet();
    if (! isMonoOrStereo (mainOut))
        return false;

    // The main input must match the output exactly. Stereo in with stereo out passes; mono in with
    // stereo out fails here.
    if (layouts.inputBuses.isEmpty() || layouts.getMainInputChannelSet() != mainOut)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.getChannelSet (true, 1);
        // A side-chain the host has switched off is accepted. An enabled one must be mono or
        // stereo, independent of the main width, so a mono key on a stereo main bus is allowed.
        if (! sidechain.isDisabled() && ! isMonoOrStereo (sidechain))
            return false;
    }
    return true;
}

// Each call returns a new instance; the wrapper that calls it takes ownership.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VelmarTwinAudioProcessor(); }
