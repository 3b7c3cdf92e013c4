// The host hands setStateInformation whatever its project file holds: old versions, other
// plug-ins' states, damaged files. Any blob must leave every parameter legal, and the state the
// plug-in then saves must name every value and restore to exactly the same values, or a host's
// save and reopen would change the sound.

#include "PluginFixture.h"

namespace velmar::fuzz
{
int restoreState (const uint8_t* data, size_t size)
{
    static PluginFixture fixture;
    auto& processor = *fixture.processor;

    fixture.reset();
    processor.setStateInformation (data, (int) size);
    fixture.checkValues ("restoring the blob");

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    fixture.checkSaved (saved);
    const auto restored = fixture.values();

    fixture.reset();
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    fixture.checkValues ("restoring the plug-in's own save");
    if (const auto difference = fixture.firstDifference (fixture.values(), restored); difference.isNotEmpty())
        fail ("a saved state restores differently: " + difference);

    return 0;
}
} // namespace velmar::fuzz

#if VELMAR_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return velmar::fuzz::restoreState (data, size);
}
#endif
