#include <gtest/gtest.h>

#include <cmath>

#include "dsp/EngineTypes.h"
#include "model/ControlLaws.h"
#include "model/ParameterText.h"
#include "plugin/PluginProcessor.h"
#include "support/ExpectedParameters.h"

namespace
{
using P = velmar::VelmarTwinAudioProcessor;

class ParameterSet : public ::testing::Test
{
protected:
    P processor;

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.getParameterState().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // The text a host shows for a plain value, through the parameter's own range and text function.
    juce::String textFor (const juce::String& id, float plain)
    {
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (plain), 0);
    }
};
} // namespace

TEST_F (ParameterSet, HostSeesTwentyFiveParametersInRegistrationOrder)
{
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 25);

    for (int hostIndex = 0; hostIndex < 25; ++hostIndex)
    {
        const auto& row = velmar::test::expectedParameters[hostIndex];
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[hostIndex]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), row.unit);
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), row.defaultPlain, 1e-6f);
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String::fromUTF8 (row.defaultText));
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getVersionHint(), 1);
    }
}

TEST_F (ParameterSet, PerChannelParametersFollowTheChannelTable)
{
    const auto& params = processor.getParameters();
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < velmar::ids::numChannelParams; ++i)
        {
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[channel * velmar::ids::numChannelParams + i]);
            EXPECT_EQ (p->getParameterID(),
                       juce::String (velmar::params::channelId ((velmar::ids::ChannelParam) i, channel)));
        }
}

TEST (ParameterIds, ChannelIdAppendsChannelSuffix)
{
    using velmar::params::channelId;
    EXPECT_EQ (channelId (velmar::ids::gate, 0), "gate_A");
    EXPECT_EQ (channelId (velmar::ids::gate, 1), "gate_B");
    EXPECT_EQ (channelId (velmar::ids::gate, 7), "gate_B");
    EXPECT_EQ (channelId (velmar::ids::gate, -1), "gate_B");
}

TEST (RatioLaw, SlopeHitsEveryAnchorAndClampsOutsideTheKnob)
{
    const float anchors[] = { 0.0f, 1.0f / 3.0f, 0.5f, 0.75f, 0.875f, 0.95f, 1.0f };
    for (int i = 0; i <= 6; ++i)
        EXPECT_FLOAT_EQ (velmar::laws::slopeFromKnob ((float) i / 6.0f), anchors[i]) << "anchor " << i;

    EXPECT_EQ (velmar::laws::slopeFromKnob (-0.001f), 0.0f);
    EXPECT_EQ (velmar::laws::slopeFromKnob (-100.0f), 0.0f);
    EXPECT_EQ (velmar::laws::slopeFromKnob (1.001f), 1.0f);
    EXPECT_EQ (velmar::laws::slopeFromKnob (100.0f), 1.0f);
}

TEST (RatioLaw, TextsAcrossTheKnob)
{
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "1.0:1" },          { 0.2f, "1.6:1" },
        { 0.25f, "1.7:1" },         { 0.333f, "2.0:1" },
        { 0.5f, "4.0:1" },          { 0.667f, "8.0:1" },
        { 0.75f, "11.4286:1" },     { 0.833f, "19.9402:1" },
        { 0.9f, "33.3333:1" },      { 0.997f, "\xe2\x88\x9e:1" },
        { 1.0f, "\xe2\x88\x9e:1" }, { -0.5f, "1.0:1" },
        { 1.5f, "\xe2\x88\x9e:1" },
    };
    for (const auto& [knob, text] : cases)
        EXPECT_EQ (velmar::text::ratio (knob), juce::String::fromUTF8 (text)) << "knob " << knob;

    // The last finite position on the knob's 0.001 grid, then the first infinite one.
    EXPECT_TRUE (velmar::text::ratio (0.996f).endsWith (":1"));
    EXPECT_FALSE (velmar::text::ratio (0.996f).startsWith (juce::String::fromUTF8 ("\xe2\x88\x9e")));
    EXPECT_GT (velmar::text::ratio (0.996f).getFloatValue(), 800.0f);
}

TEST (ValueTexts, BoundariesOfEachFormat)
{
    using namespace velmar::text;
    const std::pair<juce::String, const char*> cases[] = {
        { threshold (-10.0f), "-10.0 dBu" },
        { threshold (-39.9f), "-39.9 dBu" },
        { threshold (20.0f), "20.0 dBu" },
        { attack (3.0f), "3.0 ms" },
        { attack (9.99f), "10.0 ms" },
        { attack (10.0f), "10 ms" },
        { attack (15.5f), "15.5 ms" },
        { attack (200.0f), "200 ms" },
        { attack (0.1f), "0.1 ms" },
        { release (0.15f), "0.15 s" },
        { release (3.0f), "3.00 s" },
        { release (0.05f), "0.05 s" },
        { output (0.0f), "0.0 dB" },
        { output (-20.0f), "-20.0 dB" },
        { output (6.5f), "6.5 dB" },
        { gate (-70.0f), "Off" },
        { gate (-69.99f), "Off" },
        { gate (-69.9f), "-69.9 dBu" },
        { gate (-10.0f), "-10.0 dBu" },
        { gateRate (0.02f), "20 ms" },
        { gateRate (0.05f), "50 ms" },
        { gateRate (0.999f), "999 ms" },
        { gateRate (1.0f), "1.00 s" },
        { gateRate (2.0f), "2.00 s" },
        { sidechainSource (true), "External" },
        { sidechainSource (false), "Internal" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (text, expected);
}

TEST_F (ParameterSet, SwitchTextsAsTheHostShowsThem)
{
    EXPECT_EQ (param ("scExternal").getText (1.0f, 0), "External");
    EXPECT_EQ (param ("scExternal").getText (0.0f, 0), "Internal");
    for (auto id : { "link", "power", "comp_A", "peak_B", "hard_A", "meterOut_B" })
    {
        EXPECT_EQ (param (id).getText (1.0f, 0), "On") << id;
        EXPECT_EQ (param (id).getText (0.0f, 0), "Off") << id;
    }
}

TEST_F (ParameterSet, LogarithmicTimeControlsMapGeometrically)
{
    struct Case
    {
        const char* id;
        float defaultNormalised;
        float midpointPlain;
    };
    const Case cases[] = {
        { "attack_A", 0.4475f, 4.472f },
        { "release_B", 0.2683f, 0.387f },
        { "gateRate_A", 0.1990f, 0.2f },
    };
    for (const auto& c : cases)
    {
        auto& p = param (c.id);
        EXPECT_NEAR (p.getDefaultValue(), c.defaultNormalised, 5e-5f) << c.id;
        EXPECT_NEAR (p.convertFrom0to1 (0.5f), c.midpointPlain, 1e-3f * c.midpointPlain) << c.id;
        EXPECT_NEAR (p.convertFrom0to1 (p.convertTo0to1 (p.convertFrom0to1 (0.731f))), p.convertFrom0to1 (0.731f),
                     1e-4f);
    }

    const std::pair<const char*, float> linearDefaults[] = {
        { "threshold_A", 0.5f },
        { "ratio_B", 0.5f },
        { "output_A", 0.5f },
        { "gate_B", 0.0f },
    };
    for (const auto& [id, normalised] : linearDefaults)
        EXPECT_FLOAT_EQ (param (id).getDefaultValue(), normalised) << id;
}

TEST_F (ParameterSet, TypedTextSetsWhatItSays)
{
    struct Case
    {
        const char* id;
        const char* typed;
        float expectedPlain;
    };
    const Case cases[] = {
        // A bare number is the plain value in the parameter's own unit, then clamped and snapped.
        { "gateRate_B", "0.25", 0.25f },
        { "ratio_A", "4", 1.0f }, // a bare number typed into the ratio is a knob position
        { "ratio_B", "0.5", 0.5f },
        { "threshold_A", "-12.34 dBu", -12.3f }, // snapped to the 0.1 step
        { "threshold_B", "-99", -40.0f },
        { "threshold_A", "-20 dB", -20.0f },
        { "threshold_B", "  +6dBU ", 6.0f },
        { "output_A", "-20 dB", -20.0f },
        { "output_B", "-20", -20.0f },
        { "attack_A", "0", 0.1f },
        { "attack_B", "15.5 ms", 15.5f },
        { "attack_A", "0.05 s", 50.0f },
        { "release_A", "150 ms", 0.15f },
        { "release_B", "1.5 s", 1.5f },
        { "gateRate_A", "250 ms", 0.25f }, // a unit of its own is read as such, not as seconds
        { "gateRate_B", "1.00 s", 1.0f },
        // The ratio as the host shows it, and the ways a user types the limit.
        { "ratio_A", "4:1", 0.5f },
        { "ratio_B", "4.0:1", 0.5f },
        { "ratio_A", "8 : 1", 0.667f },
        { "ratio_B", "1:1", 0.0f },
        { "ratio_A", "-4:1", 0.0f }, // no ratio is gentler than 1:1
        { "ratio_A", "inf", 1.0f },
        { "ratio_B", "\xe2\x88\x9e:1", 1.0f },
        { "ratio_A", "\xe2\x88\x9e", 1.0f },
        { "ratio_B", "Limit", 1.0f },
        // The gate's bottom is Off.
        { "gate_A", "off", -70.0f },
        { "gate_B", "Off", -70.0f },
        { "gate_A", "-40 dBu", -40.0f },
        { "gate_B", "-40", -40.0f },
        // The key source answers to the words it shows, and to on and off.
        { "scExternal", "External", 1.0f },
        { "scExternal", "internal", 0.0f },
        { "scExternal", "on", 1.0f },
        { "scExternal", "0", 0.0f },
        { "link", "off", 0.0f },
        { "power", "on", 1.0f },
        { "comp_B", "0", 0.0f },
        { "hard_A", "1", 1.0f },
    };
    for (const auto& c : cases)
    {
        auto& p = param (c.id);
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (juce::String::fromUTF8 (c.typed))), c.expectedPlain, 1e-4f)
            << c.id << " <- " << c.typed;
    }
}

namespace
{
// Two texts of one value: where two formats meet, the value has two spellings ("10.0 ms" just
// below 10 ms and "10 ms" from there; "1000 ms" and "1.00 s" a float's width apart).
bool sameReading (const juce::RangedAudioParameter& p, const juce::String& a, const juce::String& b)
{
    return a == b || p.getValueForText (a) == p.getValueForText (b);
}
} // namespace

// Whatever a host shows, typed back, sets a value the host shows the same way: the texts round
// to a decimal or two, so the value can move within what the text says, never beyond it.
TEST_F (ParameterSet, EveryShownTextReadsBackToItself)
{
    for (auto* parameter : processor.getParameters())
    {
        auto& p = *dynamic_cast<juce::RangedAudioParameter*> (parameter);
        SCOPED_TRACE (p.getParameterID());
        const auto& range = p.getNormalisableRange();
        const auto steps =
            range.interval > 0.0f ? (int) std::lround ((range.end - range.start) / range.interval) : 2000;
        for (int i = 0; i <= steps; ++i)
        {
            const auto normalised = p.convertTo0to1 (p.convertFrom0to1 ((float) i / (float) steps));
            const auto shown = p.getText (normalised, 0);
            const auto readBack = p.getValueForText (shown);
            ASSERT_TRUE (sameReading (p, p.getText (readBack, 0), shown)) << "typed " << shown;
            // Texts with every digit of the value (the stepped controls' values) read back exactly.
            if (range.interval >= 0.1f)
                ASSERT_FLOAT_EQ (readBack, normalised) << "typed " << shown;
        }
    }
}

// The engine's own defaults stay out of the parameter table (the DSP library sits below it and
// is free of the framework), so they are held to the table here: an engine built with defaults
// runs as the plug-in does at its defaults.
TEST (ParameterDefaults, TheEnginesDefaultsAreTheTablesDefaults)
{
    namespace laws = velmar::laws;
    const auto defaultOf = [] (velmar::ids::ChannelParam which) {
        return velmar::params::channel[which].range.defaultValue;
    };
    const velmar::dsp::ChannelSettings engine;

    EXPECT_EQ (engine.thresholdDbfs, laws::dbfsFromDbu (defaultOf (velmar::ids::threshold)));
    EXPECT_EQ (engine.slope, laws::slopeFromKnob (defaultOf (velmar::ids::ratio)));
    EXPECT_EQ (engine.kneeDb, defaultOf (velmar::ids::hard) > 0.5f ? 0.0f : laws::softKneeDb);
    EXPECT_EQ (engine.peakMode, defaultOf (velmar::ids::peak) > 0.5f);
    EXPECT_EQ (engine.gateThresholdDbfs, laws::dbfsFromDbu (defaultOf (velmar::ids::gate)));
    EXPECT_EQ (engine.gateRateSeconds, defaultOf (velmar::ids::gateRate));
    EXPECT_EQ (engine.gateEnabled, ! laws::gateIsOff (defaultOf (velmar::ids::gate)));
    EXPECT_EQ (engine.compIn, defaultOf (velmar::ids::comp) > 0.5f);
}
