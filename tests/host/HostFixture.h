#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "hosting/PluginHost.h"

namespace juce
{
// The framework is built without modal loops; hosts' messages are dispatched one at a time.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace velmar::hosttest
{
inline const char* const factoryNames[] = {
    "Init",
    "Kick Gate & Punch",
    "Snare Gate Tight",
    "Tom Gate",
    "Drum Bus Pump",
    "Room Smash",
    "Overheads Control",
    "Vocal Leveller",
    "Vocal Peak Catcher",
    "Podcast Voice",
    "Backing Vocals",
    "Bass Even",
    "Bass Limit",
    "Slap Bass Tame",
    "Guitar Sustain",
    "Clean Guitar Gate",
    "Keys Smooth",
    "Synth Squash",
    "Mix Bus Glue",
    "Stereo Bus Limit",
    "Stereo Mix Gentle",
    "Stem Control",
    "Noise Gate Only",
    "Hum Gate",
    "Hard Gate Chop",
    "Gated Reverb Snare",
    "Limiter Safety",
    "Brickwall",
    "Parallel Smash",
    "Pump Effect",
    "Transparent Level",
};

inline void runMessagesUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

inline void runMessageLoop (int milliseconds)
{
    runMessagesUntil ([] { return false; }, milliseconds);
}

// The plug-in's own saved XML sits, base64-encoded, inside the host's VST3 state.
inline std::unique_ptr<juce::XmlElement> pluginXmlOf (const juce::MemoryBlock& hostState)
{
    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
        return {};

    juce::MemoryBlock component;
    component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

// A copy of the host's VST3 state carrying `pluginXml` as the plug-in's own state.
inline juce::MemoryBlock hostStateWith (const juce::MemoryBlock& hostState, const juce::XmlElement& pluginXml)
{
    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (pluginXml, component);

    auto* element = head->getChildByName ("IComponent");
    element->deleteAllTextElements();
    element->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*head, result);
    return result;
}

// `seconds` of a 1 kHz tone at `amplitude` on both main channels of `buffer` (already sized),
// block by block; the buffer holds the last block afterwards.
inline void runTone (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, float amplitude,
                     double seconds, double sampleRate)
{
    const auto blockSize = buffer.getNumSamples();
    juce::MidiBuffer midi;
    for (int done = 0; done < (int) (seconds * sampleRate); done += blockSize)
    {
        buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i,
                                  amplitude
                                      * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0
                                                          * (double) (done + i) / sampleRate));
        plugin.processBlock (buffer, midi);
    }
}
} // namespace velmar::hosttest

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
