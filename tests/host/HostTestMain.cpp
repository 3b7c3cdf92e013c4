#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "hosting/PluginHost.h"

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    velmar::hosting::installLenientX11ErrorHandler();
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
