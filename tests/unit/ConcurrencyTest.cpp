// A host drives the plug-in from several threads at once: state restores and program changes
// on one, automation on another, audio on its own, and the plug-in's timers on the message
// thread. These tests overlap all of them for real (built with ThreadSanitizer in CI, they
// also prove the overlap race-free) and then check that no write was lost and no saved state
// came out half-made.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "plugin/PluginProcessor.h"
#include "support/PresetTestSupport.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// Seconds each storm lasts; VELMAR_CONCURRENCY_SECONDS lengthens it for a local hunt.
double stormSeconds (double fallback)
{
    if (const char* text = std::getenv ("VELMAR_CONCURRENCY_SECONDS"))
        if (const auto seconds = std::atof (text); seconds > 0.0)
            return seconds;
    return fallback;
}

// The framework is built without modal loops: the message thread's timers (the gang's poll,
// the parameter tree's flush) run by dispatching queued messages one at a time.
void runMessagesFor (double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// The first problem any worker thread met; the rest are dropped so a broken build reports one
// clear line instead of thousands.
class FirstProblem
{
public:
    void report (const juce::String& what)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (text.isEmpty())
            text = what;
    }

    juce::String get()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return text;
    }

private:
    std::mutex mutex;
    juce::String text;
};

// Plain value per parameter ID, as a saved state or a preset file spells them.
using Values = std::map<juce::String, float>;

class ConcurrencyTest : public ::testing::Test
{
protected:
    using Set = juce::AudioChannelSet;
    static constexpr double sampleRate = 48000.0;
    static constexpr int maxBlock = 512;

    velmar::test::ScopedConfigHome home;
    velmar::VelmarTwinAudioProcessor processor;
    std::vector<juce::RangedAudioParameter*> params;

    void SetUp() override
    {
        for (auto* p : processor.getParameters())
            params.push_back (dynamic_cast<juce::RangedAudioParameter*> (p));

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = { Set::stereo(), Set::stereo() };
        layout.outputBuses = { Set::stereo() };
        ASSERT_TRUE (processor.setBusesLayout (layout));
        processor.setRateAndBufferSizeDetails (sampleRate, maxBlock);
        processor.prepareToPlay (sampleRate, maxBlock);
    }

    // Every parameter away from its default, A and B apart, with link as given: the state a
    // mirrored write would visibly damage.
    Values apart (bool linkOn, float shift) const
    {
        Values values;
        int i = 0;
        for (auto* p : params)
        {
            const auto id = p->getParameterID();
            auto normalised = p->isBoolean() ? (float) ((i + (int) (shift * 10.0f)) % 2)
                                             : std::fmod (0.13f * (float) i + shift, 1.0f);
            if (id == velmar::ids::link)
                normalised = linkOn ? 1.0f : 0.0f;
            if (id == velmar::ids::power)
                normalised = 1.0f;
            values[id] = p->convertFrom0to1 (normalised);
            ++i;
        }
        return values;
    }

    static juce::MemoryBlock stateBlob (const Values& values, const juce::String& presetName, bool presetIsUser)
    {
        juce::XmlElement root ("VelmarTwin");
        root.setAttribute ("presetName", presetName);
        root.setAttribute ("presetIsUser", presetIsUser ? 1 : 0);
        for (const auto& [id, plain] : values)
        {
            auto* child = root.createNewChildElement ("PARAM");
            child->setAttribute ("id", id);
            child->setAttribute ("value", plain);
        }
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (root, blob);
        return blob;
    }

    juce::String presetFile (const juce::String& name, const Values& values) const
    {
        juce::XmlElement root ("OrrowellPreset");
        root.setAttribute ("plugin", "Velmar Twin");
        root.setAttribute ("name", name);
        root.setAttribute ("version", 1);
        for (const auto& [id, plain] : values)
        {
            auto* child = root.createNewChildElement ("PARAM");
            child->setAttribute ("id", id);
            child->setAttribute ("value", plain);
        }
        return root.toString();
    }

    void restore (const juce::MemoryBlock& blob)
    {
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    // Parameters that differ from `expected` (normalised, beyond the restore's own tolerance).
    juce::String mismatches (const Values& expected, const juce::StringArray& ignored = {}) const
    {
        juce::StringArray wrong;
        for (auto* p : params)
        {
            const auto it = expected.find (p->getParameterID());
            if (it == expected.end() || ignored.contains (it->first))
                continue;
            if (std::abs (p->getValue() - p->convertTo0to1 (it->second)) > 1.0e-6f)
                wrong.add (it->first + "=" + juce::String (p->convertFrom0to1 (p->getValue())) + " (not "
                           + juce::String (it->second) + ")");
        }
        return wrong.joinIntoString (", ");
    }

    // Empty when a saved blob is a whole state: the envelope, the plug-in's root, every
    // parameter exactly once with a value inside its range, and a preset name the list knows.
    juce::String problemsWith (const juce::MemoryBlock& blob, const juce::StringArray& listedNames) const
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        if (xml == nullptr || ! xml->hasTagName ("VelmarTwin"))
            return "saved state does not unwrap to the plug-in's tree";

        juce::StringArray seen;
        for (const auto* child : xml->getChildIterator())
        {
            const auto id = child->getStringAttribute ("id");
            if (seen.contains (id))
                return "saved state holds " + id + " twice";
            seen.add (id);

            const auto* p = processor.getParameterState().getParameter (id);
            if (p == nullptr)
                return "saved state holds an unknown parameter '" + id + "'";
            // Read back as the float the parameter holds: the text carries 16 digits of it.
            const auto value = (float) child->getDoubleAttribute ("value", std::nan (""));
            const auto& range = p->getNormalisableRange();
            if (! (value >= range.start && value <= range.end))
                return "saved " + id + " is " + child->getStringAttribute ("value", "missing");
        }
        if (seen.size() != (int) params.size())
            return "saved state holds " + juce::String (seen.size()) + " parameters";

        if (xml->hasAttribute ("presetName") && ! listedNames.contains (xml->getStringAttribute ("presetName")))
            return "saved state names preset '" + xml->getStringAttribute ("presetName") + "', which is not listed";
        return {};
    }

    juce::StringArray listedNames() const
    {
        juce::StringArray names;
        for (const auto& e : processor.getPresetManager().getEntries())
            names.add (e.name);
        return names;
    }

    // The audio thread: noisy bursts and silences in blocks of every size up to the prepared
    // maximum, main and side-chain alike; every output sample must be finite and bounded.
    std::function<void (juce::Random&)> audioWork (FirstProblem& problem)
    {
        return [this, &problem, buffer = std::make_shared<juce::AudioBuffer<float>> (4, maxBlock),
                midi = std::make_shared<juce::MidiBuffer>(),
                position = std::make_shared<juce::int64> (0)] (juce::Random& random) {
            const auto n = 1 + random.nextInt (maxBlock);
            juce::AudioBuffer<float> block (buffer->getArrayOfWritePointers(), 4, n);
            const auto loud = (*position / 4096) % 3 != 2;
            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < n; ++i)
                    block.setSample (ch, i, loud ? random.nextFloat() * 2.0f - 1.0f : 0.0f);
            *position += n;

            processor.processBlock (block, *midi);

            // +20 dB of make-up on a full-scale input is the most the plug-in may ever give.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    if (const auto x = block.getSample (ch, i); ! std::isfinite (x) || std::abs (x) > 10.01f)
                        problem.report ("audio thread got " + juce::String (x));
        };
    }
};

// Runs each job in a loop on a thread of its own, all released together, while the message
// thread dispatches the plug-in's timers; stops them all after `seconds`. Returns how many
// rounds the slowest job managed, so a test can make sure every thread really took part.
int overlap (double seconds, const std::vector<std::function<void (juce::Random&)>>& jobs)
{
    std::atomic<bool> go { false }, stop { false };
    std::atomic<int> running { (int) jobs.size() };
    std::vector<std::atomic<int>> rounds (jobs.size());
    std::vector<std::thread> threads;
    for (size_t j = 0; j < jobs.size(); ++j)
        threads.emplace_back ([&, j] {
            juce::Random random ((juce::int64) j + 1);
            while (! go.load())
                std::this_thread::yield();
            while (! stop.load())
            {
                jobs[j](random);
                rounds[j].fetch_add (1);
            }
            running.fetch_sub (1);
        });

    go = true;
    runMessagesFor (seconds);
    stop = true;
    // As in a host, the message loop keeps running while the other threads wind down: a restore
    // in flight may be waiting for the message thread.
    while (running.load() > 0)
        runMessagesFor (0.005);
    for (auto& t : threads)
        t.join();

    int slowest = std::numeric_limits<int>::max();
    for (auto& r : rounds)
        slowest = std::min (slowest, r.load());
    return slowest;
}
} // namespace

TEST_F (ConcurrencyTest, EveryHostThreadAtOnceLeavesWholeStatesAndTheLastRestoreWins)
{
    const auto linkedApart = apart (true, 0.05f);
    const auto unlinked = apart (false, 0.4f);
    home.put ("Linked Apart.vtwn", presetFile ("Linked Apart", linkedApart));
    home.put ("Broken.vtwn", "<OrrowellPreset name=\"Broken\"><PARAM id=");
    processor.getPresetManager().refresh();

    Values legacy = unlinked;
    legacy.erase (velmar::ids::link);
    const juce::MemoryBlock blobs[] = {
        stateBlob (linkedApart, "Linked Apart", true), stateBlob (unlinked, "Init", false),
        stateBlob (legacy, "Vocal Leveller", false),
        juce::MemoryBlock ("VC2!\xff\xff\xff\x7f<VelmarTwin", 20), // cut off mid-tag
    };

    FirstProblem problem;
    const auto names = listedNames();

    // Restores, program changes, preset loads (the broken file included) and saves, as a
    // host's own thread would make them.
    const auto stateWork = [&] (juce::Random& random) {
        switch (random.nextInt (4))
        {
            case 0: restore (blobs[random.nextInt ((int) std::size (blobs))]); break;
            case 1: processor.setCurrentProgram (random.nextInt (processor.getNumPrograms())); break;
            case 2:
                processor.getPresetManager().load (
                    random.nextInt ((int) processor.getPresetManager().getEntries().size()));
                break;
            default:
            {
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                if (const auto p = problemsWith (saved, names); p.isNotEmpty())
                    problem.report (p);
            }
        }
    };

    // Automation of every parameter, link and power included, sometimes inside a gesture as
    // when the user drags a control in the host's own view.
    const auto automationWork = [&] (juce::Random& random) {
        auto* p = params[(size_t) random.nextInt ((int) params.size())];
        const auto gesture = random.nextBool();
        if (gesture)
            p->beginChangeGesture();
        p->setValueNotifyingHost (random.nextFloat());
        if (gesture)
            p->endChangeGesture();
    };

    EXPECT_GT (overlap (stormSeconds (3.0), { stateWork, automationWork, audioWork (problem) }), 0);
    EXPECT_EQ (problem.get(), "");

    // Nothing the storm left behind survives a restore: values, tree, preset selection and
    // reference all follow it, and the gang, still polling, copies nothing across.
    restore (blobs[0]);
    runMessagesFor (0.3);
    EXPECT_EQ (mismatches (linkedApart), "");

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    for (const auto& [id, plain] : linkedApart)
        EXPECT_NEAR (xml->getChildByAttribute ("id", id)->getDoubleAttribute ("value"), plain, 1e-4) << id;
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Linked Apart");
    EXPECT_TRUE (xml->getBoolAttribute ("presetIsUser"));

    const auto& manager = processor.getPresetManager();
    EXPECT_EQ (manager.getEntries()[(size_t) manager.getCurrent()].name, "Linked Apart");
    EXPECT_FALSE (manager.isModified());
}

// With link on, a restore or a preset load that sets A and B apart must come through intact
// however the gang's polls fall around it: the gang may only re-read what arrives in bulk.
TEST_F (ConcurrencyTest, BulkWritesOnAnotherThreadAreNeverMirroredByTheGang)
{
    const auto first = apart (true, 0.05f);
    const auto second = apart (true, 0.55f);
    home.put ("Apart.vtwn", presetFile ("Apart", second));
    processor.getPresetManager().refresh();
    const auto userIndex = (int) processor.getPresetManager().getEntries().size() - 1;
    const auto blob = stateBlob (first, "Init", false);

    // Link on from the start, so the gang is mirroring rather than catching up.
    restore (blob);
    runMessagesFor (0.1);

    FirstProblem problem;
    const Values* expected = &first;
    const juce::StringArray sessionSwitches { "power", "meterOut_A", "meterOut_B", "scExternal" };

    const auto bulkWork = [&] (juce::Random& random) {
        // The sleep lets some polls find the plug-in idle, some in the middle of a write.
        juce::Thread::sleep (random.nextInt (40));
        // Presets leave the session switches alone, so those keep the state's values.
        if (const auto wrong = mismatches (*expected, expected == &second ? sessionSwitches : juce::StringArray());
            wrong.isNotEmpty())
            problem.report ("after a bulk write the gang changed " + wrong);

        if (random.nextBool())
        {
            restore (blob);
            expected = &first;
        }
        else
        {
            processor.getPresetManager().load (userIndex);
            expected = &second;
        }
    };

    EXPECT_GT (overlap (stormSeconds (2.0), { bulkWork, audioWork (problem) }), 0);
    EXPECT_EQ (problem.get(), "");
}

// A host changing programs on its own thread while the message thread is busy waiting for that
// very thread (as it is while the framework forwards an edit to the host) must not deadlock, and
// a state saved straight after the change must already name the new preset.
TEST_F (ConcurrencyTest, AProgramChangeOnTheHostsThreadNeverWaitsForTheMessageThread)
{
    juce::MemoryBlock saved;
    juce::WaitableEvent finished;
    std::thread hostThread ([&] {
        processor.setCurrentProgram (5); // "Room Smash"
        processor.getStateInformation (saved);
        finished.signal();
    });

    // Blocked without dispatching anything. Should the change wait for this thread after all,
    // the messages run afterwards so that the test fails instead of hanging.
    const bool returned = finished.wait (5000);
    if (! returned)
        while (! finished.wait (1))
            runMessagesFor (0.01);
    hostThread.join();
    EXPECT_TRUE (returned) << "the program change waited for the message thread";

    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (problemsWith (saved, listedNames()), "");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Room Smash");
    EXPECT_FALSE (xml->getBoolAttribute ("presetIsUser", true));
    EXPECT_NEAR (xml->getChildByAttribute ("id", "threshold_B")->getDoubleAttribute ("value"), -30.0, 1e-4);
    EXPECT_NEAR (xml->getChildByAttribute ("id", "ratio_A")->getDoubleAttribute ("value"), 0.833, 1e-6);
}

// A restore on the host's thread against the gang polling flat out on the message thread: the
// gang may never catch one channel restored and the other not, and copy it across. Each of the
// gang's writes is slowed down as a host's handling of an edit may be, so that a tick spans whole
// restores; the host thread looks once the ticks after its restore have run.
TEST_F (ConcurrencyTest, RestoresAndGangTicksNeverInterleave)
{
    struct SlowHost : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override
        {
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                juce::Thread::sleep (2);
        }
        void parameterGestureChanged (int, bool) override {}
    } slowHost;
    for (auto* p : params)
        p->addListener (&slowHost);

    const Values states[] = { apart (true, 0.05f), apart (true, 0.55f) };
    const juce::MemoryBlock blobs[] = { stateBlob (states[0], "Init", false), stateBlob (states[1], "Init", false) };
    restore (blobs[0]);
    processor.getGang().tick();

    FirstProblem problem;
    std::atomic<bool> done { false };
    std::thread hostThread ([&] {
        for (int i = 1; i <= 40; ++i)
        {
            restore (blobs[i % 2]);
            juce::Thread::sleep (30);
            if (const auto wrong = mismatches (states[i % 2]); wrong.isNotEmpty())
                problem.report ("after restore " + juce::String (i) + ": " + wrong);
        }
        done = true;
    });

    while (! done.load())
        processor.getGang().tick();
    hostThread.join();

    for (auto* p : params)
        p->removeListener (&slowHost);
    EXPECT_EQ (problem.get(), "");
}

// A program change on the host's own thread leaves nothing for the message thread to do later:
// whatever comes after it, from the host (values it sets, a restore) or from the message thread
// (another program change), is what stands once the message thread has run.
TEST_F (ConcurrencyTest, WhatComesAfterAProgramChangeOnTheHostsThreadStands)
{
    const auto valuesNow = [this] {
        std::vector<float> v;
        for (auto* p : params)
            v.push_back (p->getValue());
        return v;
    };
    const auto valuesOf = [&] (int program) {
        processor.setCurrentProgram (program);
        return valuesNow();
    };
    const auto init = valuesOf (0);
    const auto noiseGateOnly = valuesOf (22);
    const auto roomSmash = valuesOf (5);
    juce::MemoryBlock roomSmashState;
    processor.getStateInformation (roomSmashState);

    const auto onAnotherThread = [] (std::function<void()> work) { std::thread (std::move (work)).join(); };
    const auto setRoomSmash = [&] {
        onAnotherThread ([&] {
            for (size_t i = 0; i < params.size(); ++i)
                if (params[i]->getValue() != roomSmash[i])
                    params[i]->setValueNotifyingHost (roomSmash[i]);
        });
    };

    struct Case
    {
        const char* between;
        std::function<void()> happens;
        const std::vector<float>& expected;
    };
    const Case cases[] = {
        { "the host sets the older program's values", setRoomSmash, roomSmash },
        { "a restore on the host's thread", [&] { onAnotherThread ([&] { restore (roomSmashState); }); }, roomSmash },
        { "a program change on the message thread", [&] { processor.setCurrentProgram (0); }, init },
    };

    for (const auto& c : cases)
    {
        processor.setCurrentProgram (5); // "Room Smash"
        runMessagesFor (0.05);
        onAnotherThread ([this] { processor.setCurrentProgram (22); }); // "Noise Gate Only"
        c.happens();
        runMessagesFor (0.1);
        const auto now = valuesNow();
        for (size_t i = 0; i < params.size(); ++i)
            EXPECT_NEAR (now[i], c.expected[i], 1.0e-6f) << c.between << ": " << params[i]->getParameterID();
    }
}
