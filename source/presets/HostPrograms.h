#pragma once

#include <juce_core/juce_core.h>

#include "presets/PresetManager.h"

namespace velmar
{
// The host's program list: the factory presets, in factory order, and nothing else (user presets
// are not programs). Entries start with the factory list, so program i is entry i.
class HostPrograms
{
public:
    explicit HostPrograms (PresetManager& presetManager) : presets (presetManager) {}

    int count() const;
    int current() const;
    juce::String name (int index) const;

    // Loads the program; an index out of range is ignored.
    void select (int index);

private:
    PresetManager& presets;
};
} // namespace velmar
