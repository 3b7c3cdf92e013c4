#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <mutex>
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

    // Bulk writers (preset loads, state restores) stand the gang aside for their whole write, so
    // values written to one channel are not mirrored onto the other; suspensions nest. Safe from
    // any thread. The suspension starts only once no tick is running, so a tick never reads one
    // channel half-written by a restore on the host's thread and copies it onto the other.
    class ScopedSuspension
    {
    public:
        explicit ScopedSuspension (ChannelGang* gangToSuspend) : gang (gangToSuspend)
        {
            if (gang != nullptr)
                gang->suspend();
        }

        ~ScopedSuspension()
        {
            if (gang != nullptr)
                gang->resume();
        }

    private:
        ChannelGang* gang;
        JUCE_DECLARE_NON_COPYABLE (ScopedSuspension)
    };

    bool isSuspended() const noexcept { return suspendCount.load() > 0; }

    // Writes a normalised value inside a change gesture, unless it is already there.
    static void set (juce::RangedAudioParameter& parameter, float value);

    // One poll. The timer calls it every 33 ms; tests call it directly instead of waiting.
    void tick();

    static constexpr int periodMs = 33;
    static constexpr float tolerance = 1.0e-6f;

private:
    void suspend();
    void resume();
    void timerCallback() override;
    void reread();

    std::function<bool()> isLinked;
    std::vector<Pair> pairs;
    std::vector<std::pair<float, float>> lastValues;
    bool wasLinked = false;
    std::atomic<bool> resyncPending { false };
    std::atomic<int> suspendCount { 0 };

    // Held by a whole tick and by the moment a suspension starts. Never taken on the audio thread.
    // Recursive so that a host reacting to one of the tick's own writes by restoring a state on
    // the same thread cannot lock itself out.
    std::recursive_mutex tickLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelGang)
};
} // namespace velmar
