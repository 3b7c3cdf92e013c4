#include "presets/HostPrograms.h"

namespace velmar
{
int HostPrograms::count() const { return (int) presets.getFactory().size(); }

int HostPrograms::current() const
{
    if (const auto* entry = presets.currentEntry(); entry != nullptr && entry->isFactory)
        return entry->factoryIndex;
    return 0; // user presets are not programs
}

juce::String HostPrograms::name (int index) const
{
    const auto& factory = presets.getFactory();
    if (factory.empty())
        return {};
    return factory[(size_t) juce::jlimit (0, (int) factory.size() - 1, index)].name;
}

void HostPrograms::select (int index)
{
    if (! juce::isPositiveAndBelow (index, count()))
        return;

    // No request to the host follows from here: from the host's own thread the wrapper would pass
    // it on as a restart that the host queues for later, by which time the instance may be gone.
    // The load tells the host within the host's own call (the thread rule in PresetApplier.h).
    presets.load (index);
}
} // namespace velmar
