#pragma once

#include <gtest/gtest.h>

#include "hosting/PluginHost.h"

// Loads the built bundle afresh for each test, as a DAW creates a new instance per track.
class HostedPluginTest : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    // VELMAR_VST3_BUNDLE in the environment points the tests at an installed copy instead of the build's.
    static juce::File bundle()
    {
        return juce::File (juce::SystemStats::getEnvironmentVariable ("VELMAR_VST3_BUNDLE", VELMAR_VST3_BUNDLE));
    }

    void SetUp() override
    {
        juce::String error;
        plugin = host.load (bundle(), sampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override { plugin.reset(); }

    juce::AudioProcessorParameter& param (const juce::String& id)
    {
        auto* p = velmar::hosting::findParameter (*plugin, id);
        if (p == nullptr)
            throw std::runtime_error ("hosted plug-in has no parameter " + id.toStdString());
        return *p;
    }

    velmar::hosting::PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
