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

// For a host that left the window it embeds the panel in (`parent`, the ui:parent window) at
// another size than the panel asked for through ui:resize: asks the window manager to change the
// host's own top-level window by the difference, so that its window follows a size chosen on the
// panel. Hosts that embed through GTK keep a resizable window's size when its content asks for
// another, and never shrink it. Nothing is done where the parent already has the panel's size, or
// where no window-managed top-level holds it.
void bringHostWindowToPanelSize (juce::Component& window, void* parent);
} // namespace velmar::lv2::windowhints
