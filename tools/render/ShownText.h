#pragma once

#include <juce_core/juce_core.h>

namespace velmar::render
{
// Text from outside (file names above all) as the renderer shows it on a terminal: every control
// character escaped ("\n", "\t", "\x1b"), so that a name can neither break a report's lines nor
// send the terminal an escape sequence. For one line of text; a report escapes each of its lines.
juce::String shownLine (const juce::String&);

// Bytes that may not be UTF-8 (an argument typed in a Latin-1 terminal), as text: well-formed
// characters as they are, every other byte as "\xe9". The framework's strings must never see
// such bytes raw: they would read, and copy, past their end.
juce::String shownBytes (const char* bytes);
} // namespace velmar::render
