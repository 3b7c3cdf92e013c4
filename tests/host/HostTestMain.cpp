#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// User presets live below $XDG_CONFIG_HOME. Each run gets a fresh, private one, set before any
// processor exists, so no test ever reads or writes the real per-user folder.
static juce::File useTemporaryConfigHome()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velmar-host-config-" + juce::Uuid().toString());
    folder.createDirectory();
    setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    // The LV2 hosting always searches ~/.lv2 first; a copy installed there would stand in for the
    // bundle under test, so home is private too.
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    return folder;
}

#include "hosting/PluginHost.h"

int main (int argc, char** argv)
{
    const auto configHome = useTemporaryConfigHome();
    juce::ScopedJuceInitialiser_GUI juce;
    velmar::hosting::installLenientX11ErrorHandler();
    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();
    configHome.deleteRecursively();
    return result;
}
