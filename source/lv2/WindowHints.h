#pragma once

namespace juce
{
class AudioProcessorEditor;
class Component;
} // namespace juce

// The size hints of the window an LV2 host embeds the panel in. Hosts that embed it through GTK
// take the smallest size the window can have from its normal hints, and without them the last
// size it asked for: the window could then never be made smaller. The hints say what the editor
// takes: its constrainer's limits, with the current size as the natural one.
namespace velmar::lv2::windowhints
{
void publish (juce::Component& window, juce::AudioProcessorEditor& editor);

// False when the framework's window has rewritten the hints (size alone), which it does whenever
// it recreates its backing image.
bool inPlace (juce::Component& window);
} // namespace velmar::lv2::windowhints
