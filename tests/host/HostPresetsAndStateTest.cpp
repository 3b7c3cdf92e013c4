// Presets and saved state as a VST3 host sees them: the program list, program changes, and the
// project state that a DAW stores and hands back.

#include "HostFixture.h"

#include <atomic>
#include <cmath>
#include <thread>

using velmar::hosttest::factoryNames;
using velmar::hosttest::hostStateWith;
using velmar::hosttest::pluginXmlOf;
using velmar::hosttest::runMessageLoop;

namespace
{
constexpr int numOwnParameters = 25; // the wrapper's bypass and program parameters follow

class HostPresetsAndState : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        HostedPluginTest::SetUp();
        if (plugin != nullptr)
            plugin->prepareToPlay (sampleRate, blockSize);
    }

    // On Linux the plug-in runs its own message thread, so values it sets while called from the
    // host's thread (a program change, a state restore) reach the host as output parameter
    // changes of the next processed block, as in a DAW that keeps audio running.
    static void settle (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (instance.getTotalNumInputChannels(), blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
        runMessageLoop (50);
    }

    juce::String text (const char* id) { return param (id).getCurrentValueAsText(); }

    struct Shown
    {
        const char* id;
        const char* text;
    };

    // Values a program change sets reach the host from the plug-in's own message thread, so the
    // host's view catches up within a few messages, later on a loaded machine: wait for it.
    void settleUntil (const std::function<bool()>& shown)
    {
        settle (*plugin);
        velmar::hosttest::runMessagesUntil (shown, 3000);
    }

    void settleUntilShown (std::initializer_list<Shown> expected)
    {
        settleUntil ([&] {
            for (const auto& e : expected)
                if (text (e.id) != e.text)
                    return false;
            return true;
        });
    }

    bool ownValuesAreDefaults()
    {
        for (int i = 0; i < numOwnParameters; ++i)
            if (auto* p = plugin->getParameters()[i]; std::abs (p->getValue() - p->getDefaultValue()) > 1e-6f)
                return false;
        return true;
    }

    std::vector<float> ownValues (juce::AudioPluginInstance& instance)
    {
        std::vector<float> v;
        for (int i = 0; i < numOwnParameters; ++i)
            v.push_back (instance.getParameters()[i]->getValue());
        return v;
    }

    // Every parameter away from its default; link first goes off so the channels may differ.
    void moveEverything()
    {
        param ("link").setValueNotifyingHost (0.0f);
        const auto& params = plugin->getParameters();
        for (int i = 0; i < numOwnParameters; ++i)
        {
            auto* p = params[i];
            if (p == &param ("link"))
                continue;
            const auto flipped = 1.0f - p->getDefaultValue();
            const auto off = 0.02f * (float) i;
            p->setValueNotifyingHost (p->isBoolean() || p->getNumSteps() == 2
                                          ? std::round (flipped)
                                          : (flipped > 0.5f ? 0.9f - off : 0.1f + off));
        }
        runMessageLoop (100);
    }

    std::unique_ptr<juce::AudioPluginInstance> loadAnother()
    {
        juce::String error;
        auto other = host.load (bundle(), sampleRate, blockSize, error);
        EXPECT_NE (other, nullptr) << error;
        if (other != nullptr)
            other->prepareToPlay (sampleRate, blockSize);
        return other;
    }
};
} // namespace

TEST_F (HostPresetsAndState, TheProgramListIsTheFactoryList)
{
    ASSERT_EQ (plugin->getNumPrograms(), 31);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ (plugin->getProgramName (i), factoryNames[i]) << i;
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
}

TEST_F (HostPresetsAndState, SelectingAProgramChangesTheParametersTheHostSees)
{
    plugin->setCurrentProgram (5); // Room Smash
    const std::initializer_list<Shown> roomSmash = { { "threshold_A", "-30.0 dBu" },
                                                     { "threshold_B", "-30.0 dBu" },
                                                     { "ratio_A", "19.9402:1" },
                                                     { "attack_B", "0.5 ms" },
                                                     { "release_A", "0.05 s" },
                                                     { "output_B", "10.0 dB" },
                                                     { "hard_A", "On" },
                                                     { "link", "On" },
                                                     { "power", "On" },
                                                     { "scExternal", "Internal" } };
    settleUntilShown (roomSmash);
    EXPECT_EQ (plugin->getCurrentProgram(), 5);
    for (const auto& c : roomSmash)
        EXPECT_EQ (text (c.id), c.text) << c.id;

    plugin->setCurrentProgram (22); // Noise Gate Only
    const std::initializer_list<Shown> noiseGateOnly = { { "threshold_A", "20.0 dBu" },
                                                         { "ratio_B", "1.0:1" },
                                                         { "gate_A", "-45.0 dBu" },
                                                         { "gateRate_B", "100 ms" },
                                                         { "link", "Off" } };
    settleUntilShown (noiseGateOnly);
    for (const auto& c : noiseGateOnly)
        EXPECT_EQ (text (c.id), c.text) << c.id;

    plugin->setCurrentProgram (0);
    settleUntil ([this] { return ownValuesAreDefaults(); });
    for (int i = 0; i < numOwnParameters; ++i)
        EXPECT_NEAR (plugin->getParameters()[i]->getValue(), plugin->getParameters()[i]->getDefaultValue(), 1e-6f) << i;
}

// A host that changes programs on a thread other than the plug-in's message thread and then drops
// the instance at once: nothing may be left queued that touches the instance afterwards (a
// restart request the host would deliver later, to freed memory).
TEST_F (HostPresetsAndState, AProgramChangeOffTheMessageThreadThenAnImmediateUnloadIsSafe)
{
    for (int round = 0; round < 5; ++round)
    {
        auto instance = loadAnother();
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (sampleRate, blockSize);
        // From a worker thread, and from the host's own message thread, which on Linux is not the
        // plug-in's: the framework's VST3 wrapper runs a message thread of its own.
        std::thread ([&] { instance->setCurrentProgram (5 + round); }).join();
        instance->setCurrentProgram (10 + round);
        instance.reset();
        runMessageLoop (100);
    }
}

// A program's values reach the host inside the call that selected it: as one request to read
// every value again, answered there and then, with no edit gesture (which a DAW would record as
// the user's automation or undo steps) and nothing left queued for later, when the instance may
// be gone. From the host's message thread, and from another thread (the host then passes the
// program on from its message thread).
TEST_F (HostPresetsAndState, AProgramChangeReachesTheHostAtOnceWithoutGesturesOrAnythingQueued)
{
    struct HostSide : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            restarts += details.programChanged || details.parameterInfoChanged ? 1 : 0;
        }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        std::atomic<int> restarts { 0 }, gestures { 0 };
    } host;
    plugin->addListener (&host);

    plugin->setCurrentProgram (5); // Room Smash, from the host's message thread
    EXPECT_EQ (text ("threshold_B"), "-30.0 dBu");
    EXPECT_EQ (text ("output_B"), "10.0 dB");
    const auto restartsInTheCall = host.restarts.load();
    EXPECT_GE (restartsInTheCall, 1);
    runMessageLoop (200);
    EXPECT_EQ (host.restarts.load(), restartsInTheCall);

    std::thread ([this] { plugin->setCurrentProgram (22); }).join(); // Noise Gate Only
    settleUntilShown ({ { "gate_A", "-45.0 dBu" }, { "link", "Off" } });
    EXPECT_EQ (text ("gate_A"), "-45.0 dBu");
    EXPECT_EQ (text ("link"), "Off");

    runMessageLoop (200);
    EXPECT_EQ (host.gestures.load(), 0);
    plugin->removeListener (&host);
}

// What a validator does after selecting a program, many times over: save the state, read the
// host's values, move every one, restore, and read again. The host must show what was saved
// every time, with the program selected from the host's message thread or from another thread.
TEST_F (HostPresetsAndState, AfterAProgramChangeTheHostsValuesAreTheOnesASaveAndRestoreKeep)
{
    juce::Random random (20261217);
    const auto& params = plugin->getParameters();
    for (int round = 0; round < 200; ++round)
    {
        const auto program = random.nextInt (plugin->getNumPrograms());
        if (round % 2 == 0)
            plugin->setCurrentProgram (program);
        else
            std::thread ([this, program] { plugin->setCurrentProgram (program); }).join();

        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        const auto shown = ownValues (*plugin);

        for (int i = 0; i < numOwnParameters; ++i)
            params[i]->setValue (random.nextFloat());
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());

        const auto restored = ownValues (*plugin);
        for (int i = 0; i < numOwnParameters; ++i)
            ASSERT_NEAR (restored[(size_t) i], shown[(size_t) i], 1e-5f)
                << "round " << round << ", program " << program << ": " << params[i]->getName (64);
    }
}

// A DAW reopening a project: a new instance gets the saved state and must match the old one.
TEST_F (HostPresetsAndState, SavedStateRestoresEveryParameterInANewInstance)
{
    moveEverything();
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto saved = ownValues (*plugin);

    auto reopened = loadAnother();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (state.getData(), (int) state.getSize());
    settle (*reopened);

    const auto restored = ownValues (*reopened);
    for (int i = 0; i < numOwnParameters; ++i)
        EXPECT_NEAR (restored[(size_t) i], saved[(size_t) i], 1e-6f) << plugin->getParameters()[i]->getName (64);
}

TEST_F (HostPresetsAndState, AStateSavedBeforeTheLinkSwitchExistedRestoresUnlinked)
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto xml = pluginXmlOf (state);
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByAttribute ("id", "link"), nullptr);
    xml->removeChildElement (xml->getChildByAttribute ("id", "link"), true);

    auto reopened = loadAnother();
    ASSERT_NE (reopened, nullptr);
    const auto old = hostStateWith (state, *xml);
    reopened->setStateInformation (old.getData(), (int) old.getSize());
    settle (*reopened);

    auto* link = velmar::hosting::findParameter (*reopened, "link");
    ASSERT_NE (link, nullptr);
    EXPECT_EQ (link->getValue(), 0.0f);
    EXPECT_EQ (link->getDefaultValue(), 1.0f);
}

// The gang runs in the plug-in on its own timer: a linked state with channels set apart stays
// apart, and only a later edit is mirrored.
TEST_F (HostPresetsAndState, ALinkedStateKeepsItsChannelsAndLaterEditsAreMirrored)
{
    param ("link").setValueNotifyingHost (0.0f);
    param ("threshold_A").setValueNotifyingHost (0.2f);
    param ("threshold_B").setValueNotifyingHost (0.8f);
    runMessageLoop (100);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    auto xml = pluginXmlOf (state);
    ASSERT_NE (xml, nullptr);
    xml->getChildByAttribute ("id", "link")->setAttribute ("value", 1.0);
    const auto linked = hostStateWith (state, *xml);

    plugin->setStateInformation (linked.getData(), (int) linked.getSize());
    settle (*plugin);
    runMessageLoop (200); // several of the gang's periods
    EXPECT_EQ (text ("link"), "On");
    EXPECT_NEAR (param ("threshold_A").getValue(), 0.2f, 1e-6f);
    EXPECT_NEAR (param ("threshold_B").getValue(), 0.8f, 1e-6f);

    param ("threshold_A").setValueNotifyingHost (0.35f);
    runMessageLoop (200);
    settleUntil ([this] { return std::abs (param ("threshold_B").getValue() - 0.35f) <= 1e-6f; });
    EXPECT_NEAR (param ("threshold_B").getValue(), 0.35f, 1e-6f);
}
