#pragma once

namespace juce
{
class Component;
} // namespace juce

// The host's own top-level window around the panel. Hosts that embed it through GTK keep a
// resizable window's size when the panel asks for another through ui:resize, and never shrink
// it: a size chosen on the panel (a zoom step, its corner) left a bare area beside a smaller
// panel.
namespace velmar::lv2::hosttoplevel
{
// Where the host has left the window it embeds the panel in (`parent`, the ui:parent window) at
// another size than the panel's, asks the window manager to change the host's top-level window
// by the difference. Nothing is done where the parent already has the panel's size, or where no
// window-managed top-level holds it.
void followPanel (juce::Component& window, void* parent);
} // namespace velmar::lv2::hosttoplevel
