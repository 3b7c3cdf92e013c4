// The host's program list, served by the factory presets.

#include "plugin/PluginProcessor.h"

namespace velmar
{
int VelmarTwinAudioProcessor::getNumPrograms() { return programs.count(); }
int VelmarTwinAudioProcessor::getCurrentProgram() { return programs.current(); }
void VelmarTwinAudioProcessor::setCurrentProgram (int index) { programs.select (index); }
const juce::String VelmarTwinAudioProcessor::getProgramName (int index) { return programs.name (index); }
void VelmarTwinAudioProcessor::changeProgramName (int, const juce::String&) {}
} // namespace velmar
