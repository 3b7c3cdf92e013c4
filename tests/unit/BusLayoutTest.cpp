/*
 * Checks the processor's bus-layout rule against a table of input and output channel-set
 * combinations, and pins its fixed identity: name, zero tail, no MIDI, an editor, two input buses
 * and one output bus. Each table row becomes a BusesLayout through makeLayout and is checked on
 * one default-constructed processor.
 */
#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"

namespace
{
using Set = juce::AudioChannelSet;

// One table row: a label shown on failure, the channel set of each input and output bus in bus
// order, and whether the processor must accept that layout.
struct LayoutCase
{
    const char* what;
    juce::Array<Set> inputs;
    juce::Array<Set> outputs;
    bool accepted;
};

// Copies the row's arrays as they stand, so an empty array gives a layout with no buses on that
// side.
juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& c)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = c.inputs;
    layout.outputBuses = c.outputs;
    return layout;
}
} // namespace

TEST (BusLayouts, AcceptsMonoOrStereoMainsWithAnOptionalMonoOrStereoKey)
{
    // Accepted rows pair a mono or stereo main output with a matching main input, the second input
    // being absent, disabled, mono or stereo; refused rows mismatch the mains, use 5.1, disable
    // the mains or leave a side without a bus.
    const LayoutCase cases[] = {
        { "stereo, no side-chain bus", { Set::stereo() }, { Set::stereo() }, true },
        { "stereo, disabled side-chain", { Set::stereo(), Set::disabled() }, { Set::stereo() }, true },
        { "stereo, stereo side-chain", { Set::stereo(), Set::stereo() }, { Set::stereo() }, true },
        { "stereo, mono side-chain", { Set::stereo(), Set::mono() }, { Set::stereo() }, true },
        { "mono, mono side-chain", { Set::mono(), Set::mono() }, { Set::mono() }, true },
        { "mono, stereo side-chain", { Set::mono(), Set::stereo() }, { Set::mono() }, true },
        { "mono, no side-chain", { Set::mono() }, { Set::mono() }, true },
        { "mono in, stereo out", { Set::mono(), Set::disabled() }, { Set::stereo() }, false },
        { "stereo in, mono out", { Set::stereo() }, { Set::mono() }, false },
        { "stereo with 5.1 side-chain", { Set::stereo(), Set::create5point1() }, { Set::stereo() }, false },
        { "no input bus", {}, { Set::stereo() }, false },
        { "5.1 mains", { Set::create5point1() }, { Set::create5point1() }, false },
        { "disabled mains", { Set::disabled() }, { Set::disabled() }, false },
        { "no output bus", { Set::stereo() }, {}, false },
    };

    velmar::VelmarTwinAudioProcessor processor;
    // The label goes into the failure message so a failing row names itself, and EXPECT keeps
    // checking the rows after it.
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (makeLayout (c)), c.accepted) << c.what;
}

TEST (ProcessorIdentity, NameTailAndMidi)
{
    velmar::VelmarTwinAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Velmar Twin");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBusCount (true), 2);
    EXPECT_EQ (processor.getBusCount (false), 1);
    // Index 1 is the second input bus, the side-chain that the layout table treats as optional.
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");
}
