/*
 * Checks how the processor presents its factory presets to a host as programs: count, names,
 * selection, out-of-range indices and user presets. The fixture's home member is declared before
 * processor, so it is constructed first. plain reads a parameter back in plain units, and values
 * snapshots every normalised value.
 */
#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "support/PresetTestSupport.h"

namespace
{
class ProgramsTest : public ::testing::Test
{
protected:
    velmar::test::ScopedConfigHome home;
    velmar::VelmarTwinAudioProcessor processor;

    float plain (const juce::String& id)
    {
        auto& p = *processor.getParameterState().getParameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    std::vector<float> values()
    {
        std::vector<float> v;
        for (auto* p : processor.getParameters())
            v.push_back (p->getValue());
        return v;
    }
};
} // namespace

TEST_F (ProgramsTest, TheHostSeesTheFactoryListAsItsPrograms)
{
    ASSERT_EQ (processor.getNumPrograms(), 31);
    const auto& factory = processor.getPresetManager().getFactory();
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ (processor.getProgramName (i), factory[(size_t) i].name) << i;

    struct Case
    {
        int index;
        const char* name;
    };
    // Out-of-range indices still return a factory name rather than failing; -1 gives Init, as
    // index 0 does.
    for (const auto& c : { Case { -1, "Init" }, Case { 0, "Init" }, Case { 1, "Kick Gate & Punch" },
                           Case { 1000, "Transparent Level" } })
        EXPECT_EQ (processor.getProgramName (c.index), c.name) << c.index;

    // Renaming is ignored and the factory name stays.
    processor.changeProgramName (3, "Renamed");
    EXPECT_EQ (processor.getProgramName (3), "Tom Gate");
}

TEST_F (ProgramsTest, SelectingAProgramLoadsItsFactoryPreset)
{
    processor.setCurrentProgram (5); // "Room Smash"
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_NEAR (plain ("threshold_B"), -30.0f, 1e-4f);
    EXPECT_NEAR (plain ("ratio_A"), 0.833f, 1e-6f);

    // Past either end nothing happens.
    const auto before = values();
    // Indices past either end leave every parameter and the current program unchanged.
    for (int index : { -1, 31, 1000 })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (values(), before) << index;
        EXPECT_EQ (processor.getCurrentProgram(), 5) << index;
    }

    processor.setCurrentProgram (0);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    for (auto* p : processor.getParameters())
        EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue());
}

TEST_F (ProgramsTest, AUserPresetIsNotAProgram)
{
    processor.setCurrentProgram (12);
    processor.getPresetManager().saveUser ("Mine");
    // After a user preset is saved the reported program is 0, while the program count stays 31.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 31);
}
