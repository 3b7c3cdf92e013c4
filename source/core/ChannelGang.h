#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace velmar
{
// Mirrors channel A's and channel B's controls while stereo link is on. It polls rather than
// listens, so every source of change (editor, host automation, typed values) is treated alike,
// and it compares against what it saw on its previous tick, so its own writes never echo back.
class ChannelGang : private juce::Timer
{
public:
    using Pair = std::pair<juce::RangedAudioParameter*, juce::RangedAudioParameter*>;

    ChannelGang (std::function<bool()> isLinked, std::vector<Pair> pairs);
    ~ChannelGang() override;

    // Bulk writers (preset loads, state restores) bracket their work with these; calls nest.
    // Safe from any thread.
    void suspend();
    void resume();

    // Writes a normalised value inside a change gesture, unless it is already there.
    static void set (juce::RangedAudioParameter& parameter, float value);

    // One poll. The timer calls it every 33 ms; tests call it directly instead of waiting.
    void tick();

    static constexpr int periodMs = 33;
    static constexpr float tolerance = 1.0e-6f;

private:
    void timerCallback() override;
    void reread();

    std::function<bool()> isLinked;
    std::vector<Pair> pairs;
    std::vector<std::pair<float, float>> lastValues;
    bool wasLinked = false;
    std::atomic<bool> resyncPending { true };
    std::atomic<int> suspendCount { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelGang)
};
} // namespace velmar
