#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/ControlLaws.h"
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "support/PresetTestSupport.h"

namespace
{
using velmar::FactoryPreset;

const FactoryPreset& named (const std::vector<FactoryPreset>& list, const char* name)
{
    for (const auto& p : list)
        if (p.name == name)
            return p;
    throw std::runtime_error (std::string ("no factory preset ") + name);
}

float valueOf (const FactoryPreset& p, const char* id)
{
    for (const auto& [key, v] : p.values)
        if (key == id)
            return v;
    throw std::runtime_error (std::string ("preset has no ") + id);
}
} // namespace

// The ratio column is a real ratio; the preset stores the knob position the bisection finds, and
// the ratio parameter snaps that to its 0.001 grid once applied.
TEST (FactoryPresets, RatiosBecomeTheKnobPositionsTheRatioParameterHolds)
{
    struct Case
    {
        float ratio;
        float storedKnob;
        float appliedKnob;
    };
    const Case cases[] = {
        { 1.0f, std::ldexp (1.0f, -41), 0.0f },
        { 1.5f, 0.16666663f, 0.167f },
        { 2.0f, 0.33333331f, 0.333f },
        { 3.0f, 0.44444442f, 0.444f },
        { 4.0f, 0.5f, 0.5f },
        { 8.0f, 0.66666663f, 0.667f },
        { 20.0f, 0.83333325f, 0.833f },
        { 999.0f, 1.0f, 1.0f },
        { 1000.0f, 1.0f, 1.0f },
        // A NaN never compares below the knob law, so the search settles at the gentle end.
        { std::numeric_limits<float>::quiet_NaN(), std::ldexp (1.0f, -41), 0.0f },
    };

    velmar::test::ScopedConfigHome home;
    velmar::VelmarTwinAudioProcessor processor;
    auto& ratio = *processor.getParameterState().getParameter ("ratio_A");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ratio);
        const auto knob = velmar::laws::knobForRatio (c.ratio);
        EXPECT_EQ (knob, c.storedKnob); // bit-exact: the search runs in float on every build
        EXPECT_FLOAT_EQ (ratio.convertFrom0to1 (ratio.convertTo0to1 (knob)), c.appliedKnob);
    }

    // 20:1 lands one float step below the float nearest 5/6.
    EXPECT_EQ (velmar::laws::knobForRatio (20.0f), std::nextafter (5.0f / 6.0f, 0.0f));
}

TEST (FactoryPresets, ListIsInitThenTheThirtyRowsInTableOrder)
{
    const auto list = velmar::makeFactoryList();
    ASSERT_EQ (list.size(), 31u);
    EXPECT_EQ (list[0].name, "Init");
    EXPECT_EQ (list[0].category, "Init");
    EXPECT_TRUE (list[0].values.empty());

    EXPECT_EQ (list[1].name, "Kick Gate & Punch");
    EXPECT_EQ (list[19].name, "Stereo Bus Limit");
    EXPECT_EQ (list[30].name, "Transparent Level");

    // Each category is one contiguous run, in this order, so menus can group without sorting.
    juce::StringArray runs;
    for (size_t i = 1; i < list.size(); ++i)
        if (runs.isEmpty() || runs[runs.size() - 1] != list[i].category)
            runs.add (list[i].category);
    EXPECT_EQ (runs, juce::StringArray ({ "Drums", "Vocals", "Bass", "Instruments", "Mix Bus", "Gate", "Utility" }));
}

// Both channels get the same settings, in the processor's channel order, with the link last and
// nothing about power, side-chain source or meter source.
TEST (FactoryPresets, EveryRowSetsBothChannelsAlikeAndTheLinkLast)
{
    const char* bases[] = { "threshold", "ratio",    "attack", "release", "output",
                            "gate",      "gateRate", "comp",   "peak",    "hard" };
    const auto list = velmar::makeFactoryList();

    for (size_t r = 0; r < (size_t) velmar::numFactoryRows; ++r)
    {
        const auto& row = velmar::factoryTable[r];
        const auto& preset = list[r + 1];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (preset.name, row.name);
        EXPECT_EQ (preset.category, row.category);
        ASSERT_EQ (preset.values.size(), 21u);

        const float expected[] = { row.threshold,
                                   velmar::laws::knobForRatio (row.ratio),
                                   row.attack,
                                   row.release,
                                   row.output,
                                   row.gate,
                                   row.gateRate,
                                   1.0f,
                                   row.peak ? 1.0f : 0.0f,
                                   row.hard ? 1.0f : 0.0f };
        for (int ch = 0; ch < 2; ++ch)
        {
            for (size_t i = 0; i < 10; ++i)
            {
                const auto& [id, value] = preset.values[(size_t) ch * 10 + i];
                EXPECT_EQ (id, juce::String (bases[i]) + (ch == 0 ? "_A" : "_B"));
                EXPECT_EQ (value, expected[i]) << id;
            }
        }
        EXPECT_EQ (preset.values[20].first, "link");
        EXPECT_EQ (preset.values[20].second, row.link ? 1.0f : 0.0f);
    }
}

// A few rows read back exactly as printed, one from each corner of the table's value space.
TEST (FactoryPresets, RowsCarryThePrintedValues)
{
    const auto list = velmar::makeFactoryList();
    struct Case
    {
        const char* name;
        const char* id;
        float value;
    };
    const Case cases[] = {
        { "Kick Gate & Punch", "release_B", 0.12f }, { "Kick Gate & Punch", "gate_A", -40.0f },
        { "Kick Gate & Punch", "hard_B", 1.0f },     { "Kick Gate & Punch", "link", 0.0f },
        { "Room Smash", "attack_A", 0.5f },          { "Room Smash", "output_B", 10.0f },
        { "Vocal Leveller", "peak_A", 0.0f },        { "Vocal Leveller", "gateRate_B", 0.3f },
        { "Stereo Bus Limit", "ratio_A", 1.0f },     { "Stereo Mix Gentle", "ratio_B", 0.16666663f },
        { "Hum Gate", "threshold_A", 20.0f },        { "Hum Gate", "gate_B", -60.0f },
        { "Hard Gate Chop", "gateRate_A", 0.02f },   { "Parallel Smash", "threshold_B", -34.0f },
        { "Parallel Smash", "output_A", 14.0f },     { "Transparent Level", "release_A", 0.4f },
        { "Transparent Level", "link", 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (valueOf (named (list, c.name), c.id), c.value) << c.name << ' ' << c.id;
}

// Every value sits inside its parameter's range (some exactly on an end), so applying a preset
// never relies on clamping; only the ratio knob is snapped to its grid.
TEST (FactoryPresets, EveryValueLiesInsideItsParameterRange)
{
    velmar::test::ScopedConfigHome home;
    velmar::VelmarTwinAudioProcessor processor;

    for (const auto& preset : velmar::makeFactoryList())
    {
        for (const auto& [id, value] : preset.values)
        {
            auto* p = processor.getParameterState().getParameter (id);
            ASSERT_NE (p, nullptr) << id;
            const auto& range = p->getNormalisableRange();
            EXPECT_GE (value, range.start) << preset.name << ' ' << id;
            EXPECT_LE (value, range.end) << preset.name << ' ' << id;
        }
    }
}
