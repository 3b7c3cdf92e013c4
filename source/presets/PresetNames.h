#pragma once

#include <juce_core/juce_core.h>

// Preset names come from files written on other systems and from what a user types, so the same
// name may arrive in different spellings: macOS and some editors store "é" as "e" followed by a
// combining accent (decomposed), keyboards type it as one character (composed). Names are
// compared in the composed spelling, and shown on one line.
namespace velmar::presetnames
{
// `name` with every character pair that Unicode composes into one character joined (the
// composition step of the composed normal form, NFC). Text already composed comes back unchanged.
juce::String composed (const juce::String& name);

// True when the names are the same once composed; `ignoringCase` also folds case.
bool same (const juce::String& a, const juce::String& b, bool ignoringCase = false);

// The name with every control character (a line break, a tab, an escape) spelled as a C escape
// ("\n", "\t", "\x1b"), so a list shows each name on one line of its own.
juce::String oneLine (const juce::String& name);
} // namespace velmar::presetnames
