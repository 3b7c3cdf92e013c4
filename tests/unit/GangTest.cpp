#include <gtest/gtest.h>

#include "link/ChannelGang.h"
#include "plugin/PluginProcessor.h"
#include "support/PresetTestSupport.h"

namespace
{
using Event = velmar::test::ParameterEvents::Event;

// A gang of its own over the processor's own linked pairs, ticked by hand. The processor's gang
// never ticks here: nothing runs the message loop.
class GangTest : public ::testing::Test
{
protected:
    velmar::test::ScopedConfigHome home;
    velmar::VelmarTwinAudioProcessor processor;
    velmar::ChannelGang gang { [this] { return param ("link").getValue() > 0.5f; },
                               velmar::StereoLink::gangedPairs (processor.getParameterState()) };

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        return *processor.getParameterState().getParameter (id);
    }
    float value (const juce::String& id) { return param (id).getValue(); }
    void set (const juce::String& id, float normalised) { param (id).setValueNotifyingHost (normalised); }

    // A first tick, as the timer's: nothing has moved since construction, so it changes nothing.
    void SetUp() override { gang.tick(); }
};
} // namespace

TEST_F (GangTest, LinkedChangeOnEitherSideReachesTheOtherAsAGesture)
{
    struct Case
    {
        const char* moved;
        const char* follower;
        float value;
    };
    const Case cases[] = {
        { "threshold_A", "threshold_B", 0.25f }, // the knob turned on the panel
        { "attack_B", "attack_A", 0.8f }, // host automation on channel B
        { "peak_A", "peak_B", 0.0f },
        { "hard_B", "hard_A", 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.moved);
        set (c.moved, c.value);
        velmar::test::ParameterEvents events (processor);
        gang.tick();
        EXPECT_NEAR (value (c.follower), value (c.moved), velmar::ChannelGang::tolerance);
        EXPECT_EQ (events.events,
                   (std::vector<Event> {
                       { c.follower, 'b', 0 }, { c.follower, 'v', value (c.moved) }, { c.follower, 'e', 0 } }));

        // Its own write is not news on the next tick.
        events.events.clear();
        gang.tick();
        EXPECT_TRUE (events.events.empty());
    }
}

TEST_F (GangTest, WhenBothSidesMoveChannelAWins)
{
    set ("ratio_A", 0.7f);
    set ("ratio_B", 0.2f);
    gang.tick();
    EXPECT_FLOAT_EQ (value ("ratio_A"), 0.7f);
    EXPECT_EQ (value ("ratio_B"), value ("ratio_A"));

    set ("output_A", 0.6f);
    set ("output_B", 0.6f);
    velmar::test::ParameterEvents events (processor);
    gang.tick();
    EXPECT_TRUE (events.events.empty());
}

TEST_F (GangTest, ChangesWithinTheToleranceAreNotMirrored)
{
    const auto before = value ("gate_B");
    set ("gate_A", value ("gate_A") + 5e-7f);
    gang.tick();
    EXPECT_EQ (value ("gate_B"), before);
}

TEST_F (GangTest, UnlinkedChannelsRunApartUntilLinkCopiesAOntoBOnce)
{
    set ("link", 0.0f);
    gang.tick();

    set ("threshold_A", 0.1f);
    set ("release_B", 0.9f);
    set ("comp_A", 0.0f);
    set ("meterOut_A", 0.0f);
    gang.tick();
    EXPECT_FLOAT_EQ (value ("threshold_B"), 0.5f);
    EXPECT_FLOAT_EQ (value ("release_A"), param ("release_A").getDefaultValue());

    set ("link", 1.0f);
    velmar::test::ParameterEvents events (processor);
    gang.tick();

    // One gesture per pair that differed; everything else, and the meter switches, stay put.
    EXPECT_EQ (events.changedIds(), juce::StringArray ({ "threshold_B", "release_B", "comp_B" }));
    EXPECT_EQ (events.gestures(), 3);
    for (const char* base :
         { "threshold", "ratio", "attack", "release", "output", "gate", "gateRate", "comp", "peak", "hard" })
        EXPECT_EQ (value (juce::String (base) + "_B"), value (juce::String (base) + "_A")) << base;
    EXPECT_FLOAT_EQ (value ("meterOut_A"), 0.0f);
    EXPECT_EQ (value ("meterOut_B"), 1.0f);
}

TEST_F (GangTest, MeterSourceSwitchesAreNeverGanged)
{
    set ("meterOut_A", 0.0f);
    gang.tick();
    EXPECT_EQ (value ("meterOut_B"), 1.0f);
}

// While suspended a tick does nothing; afterwards the first tick only learns the new values, so a
// preset or state that sets A and B apart keeps them apart.
TEST_F (GangTest, SuspensionNestsAndEndsWithAReRead)
{
    {
        const velmar::ChannelGang::ScopedSuspension outer (&gang);
        {
            const velmar::ChannelGang::ScopedSuspension inner (&gang);
            set ("threshold_A", 0.2f);
            set ("threshold_B", 0.9f);
            gang.tick();
        }
        set ("attack_A", 0.1f);
        gang.tick();
        EXPECT_FLOAT_EQ (value ("attack_B"), param ("attack_B").getDefaultValue()); // still suspended once
        EXPECT_TRUE (gang.isSuspended());
    }
    EXPECT_FALSE (gang.isSuspended());

    gang.tick(); // re-read only
    gang.tick();
    EXPECT_FLOAT_EQ (value ("threshold_A"), 0.2f);
    EXPECT_FLOAT_EQ (value ("threshold_B"), 0.9f);
    EXPECT_FLOAT_EQ (value ("attack_B"), param ("attack_B").getDefaultValue());

    // Mirroring resumes from there.
    set ("threshold_B", 0.3f);
    gang.tick();
    EXPECT_FLOAT_EQ (value ("threshold_A"), 0.3f);
}

// Link switched on by a bulk write (a preset or a restored state) is a re-read, not a hand move,
// so nothing is copied.
TEST_F (GangTest, LinkTurnedOnByABulkWriteCopiesNothing)
{
    set ("link", 0.0f);
    gang.tick();

    {
        const velmar::ChannelGang::ScopedSuspension bulkWrite (&gang);
        set ("link", 1.0f);
        set ("output_A", 0.2f);
        set ("output_B", 0.8f);
    }
    gang.tick();
    gang.tick();
    EXPECT_FLOAT_EQ (value ("output_A"), 0.2f);
    EXPECT_FLOAT_EQ (value ("output_B"), 0.8f);
}

TEST_F (GangTest, APresetLoadBracketedByTheGangKeepsBothChannelsAsLoaded)
{
    auto& presets = processor.getPresetManager();
    presets.setGang (&gang);

    home.put ("Split.vtwn",
              "<OrrowellPreset name=\"Split\"><PARAM id=\"link\" value=\"1\"/>"
              "<PARAM id=\"threshold_A\" value=\"-30\"/><PARAM id=\"threshold_B\" value=\"0\"/></OrrowellPreset>");
    presets.refresh();
    presets.load ((int) presets.getEntries().size() - 1);
    gang.tick();
    gang.tick();

    EXPECT_NEAR (param ("threshold_A").convertFrom0to1 (value ("threshold_A")), -30.0f, 1e-4f);
    EXPECT_NEAR (param ("threshold_B").convertFrom0to1 (value ("threshold_B")), 0.0f, 1e-4f);
}

// A host that sets values only after creating the plug-in (an LV2 host's ports, which reach the
// parameters with the first block): what was set on channel A before the gang's first tick still
// reaches channel B.
TEST_F (GangTest, AValueSetBeforeTheFirstTickIsMirrored)
{
    velmar::ChannelGang fresh { [this] { return param ("link").getValue() > 0.5f; },
                                velmar::StereoLink::gangedPairs (processor.getParameterState()) };
    set ("threshold_A", 0.2f);
    fresh.tick();
    EXPECT_NEAR (value ("threshold_B"), 0.2f, 1.0e-6f);
}
