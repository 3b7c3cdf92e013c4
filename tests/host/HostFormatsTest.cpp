// One plug-in, every format the tree builds: the VST3 bundle, and on Linux the LV2 bundle, built
// from the same sources, must show a DAW the same identity, parameters, programs, saved state and
// audio, and the Standalone application must start.

#include "HostFixture.h"
#include "support/ExpectedParameters.h"

#include "ProductIdentity.h"

#include <set>
#include <tuple>

using velmar::hosttest::factoryNames;
using velmar::hosttest::runMessageLoop;

namespace
{
constexpr const char* lv2Uri = velmar::identity::lv2Uri;

// The environment points the tests at installed copies instead of the build's, as for the VST3.
juce::File vst3Bundle()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("VELMAR_VST3_BUNDLE", VELMAR_VST3_BUNDLE));
}

#ifdef VELMAR_LV2_BUNDLE
juce::File lv2Bundle()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("VELMAR_LV2_BUNDLE", VELMAR_LV2_BUNDLE));
}
#endif

struct Format
{
    const char* name;
    juce::File (*bundle)();
};

const Format formats[] = {
    { "VST3", vst3Bundle },
#ifdef VELMAR_LV2_BUNDLE
    { "LV2", lv2Bundle },
#endif
};

std::string formatName (const ::testing::TestParamInfo<Format>& info) { return info.param.name; }

// Names the format, not the bytes of the record, in test names and failure messages.
void PrintTo (const Format& format, std::ostream* os) { *os << format.name; }

// A host's typed text: both formats read a plain number (the VST3 through the plug-in's own
// parsing, the LV2 through the range its manifest declares).
void setPlain (juce::AudioProcessorParameter& p, float plain) { p.setValue (p.getValueForText (juce::String (plain))); }

// The leading number of the shown text: the plain value in both formats for levels in dB/dBu.
float shownNumber (juce::AudioProcessorParameter& p) { return p.getCurrentValueAsText().getFloatValue(); }

float peakOf (const juce::AudioBuffer<float>& b, int channel) { return b.getMagnitude (channel, 0, b.getNumSamples()); }
} // namespace

class HostedFormatTest : public ::testing::TestWithParam<Format>
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override { plugin = load(); }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = host.load (GetParam().bundle(), sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        if (instance != nullptr)
            instance->prepareToPlay (sampleRate, blockSize);
        return instance;
    }

    juce::AudioProcessorParameter& param (juce::AudioPluginInstance& instance, const juce::String& id)
    {
        auto* p = velmar::hosting::findParameter (instance, id);
        if (p == nullptr)
            throw std::runtime_error ("hosted plug-in has no parameter " + id.toStdString());
        return *p;
    }

    juce::AudioProcessorParameter& param (const juce::String& id) { return param (*plugin, id); }

    int channelsOf (juce::AudioPluginInstance& instance)
    {
        return std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    }

    // Parameter changes made inside the plug-in (a program, a restored state) reach the host with
    // the next processed block, and the plug-in's own timers run between blocks.
    void settle (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (channelsOf (instance), blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < 3; ++i)
        {
            buffer.clear();
            instance.processBlock (buffer, midi);
            runMessageLoop (50);
        }
    }

    // `seconds` of a 1 kHz tone at `amplitude` on both main channels; returns the last block.
    const juce::AudioBuffer<float>& runTone (float amplitude, double seconds)
    {
        buffer.setSize (channelsOf (*plugin), blockSize);
        velmar::hosttest::runTone (*plugin, buffer, amplitude, seconds, sampleRate);
        return buffer;
    }

    velmar::hosting::PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioBuffer<float> buffer;
};

TEST_P (HostedFormatTest, IdentityAsScanned)
{
    ASSERT_NE (plugin, nullptr);
    const auto& d = host.lastDescription();
    EXPECT_EQ (d.name, velmar::identity::productName);
    EXPECT_EQ (d.manufacturerName, velmar::identity::vendor);
    EXPECT_EQ (d.pluginFormatName, GetParam().name);
    EXPECT_FALSE (d.isInstrument);

    EXPECT_EQ (plugin->getName(), velmar::identity::productName);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (plugin->hasEditor());

    // Stereo in and out, and the side-chain as a second input.
    ASSERT_GE (plugin->getBusCount (true), 2);
    EXPECT_EQ (plugin->getChannelCountOfBus (true, 0), 2);
    EXPECT_EQ (plugin->getChannelCountOfBus (false, 0), 2);
    EXPECT_EQ (plugin->getChannelCountOfBus (true, 1), 2);
}

TEST_P (HostedFormatTest, EveryParameterByItsIdentifierWithItsNameAndDefault)
{
    ASSERT_NE (plugin, nullptr);
    for (const auto& e : velmar::test::expectedParameters)
    {
        SCOPED_TRACE (e.id);
        auto* p = velmar::hosting::findParameter (*plugin, e.id);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (128), e.name);
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-6f);
        EXPECT_TRUE (p->isAutomatable());
        // A VST3 host shows a switch's text as the plug-in gives it; an LV2 host draws a switch
        // port as a check box and names its two states itself. Levels are shown differently.
        if (e.isSwitch)
        {
            EXPECT_EQ (p->getNumSteps(), 2);
            const auto isLv2 = juce::String (GetParam().name) == "LV2";
            EXPECT_EQ (p->getCurrentValueAsText(),
                       isLv2 ? juce::String (p->getDefaultValue() > 0.5f ? "On" : "Off")
                             : juce::String (e.defaultText));
        }
    }
}

TEST_P (HostedFormatTest, LoudToneIsCompressed)
{
    ASSERT_NE (plugin, nullptr);
    setPlain (param ("threshold_A"), -40.0f); // -58 dBFS, 4:1 by default, linked by default
    const auto& out = runTone (0.5f, 1.0);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto reductionDb = -20.0f * std::log10 (peakOf (out, ch) / 0.5f);
        EXPECT_GT (reductionDb, 30.0f) << "channel " << ch;
        EXPECT_LT (reductionDb, 45.0f) << "channel " << ch;
    }
}

TEST_P (HostedFormatTest, QuietToneIsGatedToSilence)
{
    ASSERT_NE (plugin, nullptr);
    setPlain (param ("gate_A"), -20.0f); // -38 dBFS
    const auto& out = runTone (0.001f, 0.5);
    EXPECT_EQ (peakOf (out, 0), 0.0f);
    EXPECT_EQ (peakOf (out, 1), 0.0f);
}

TEST_P (HostedFormatTest, PowerOffPassesTheDryInput)
{
    ASSERT_NE (plugin, nullptr);
    setPlain (param ("threshold_A"), -40.0f);
    param ("power").setValue (0.0f);
    const auto& out = runTone (0.5f, 0.1);
    EXPECT_NEAR (peakOf (out, 0), 0.5f, 1e-3f);
    EXPECT_NEAR (peakOf (out, 1), 0.5f, 1e-3f);
}

// The LV2 host lists presets in its own order, so names are compared as a set.
TEST_P (HostedFormatTest, ProgramsAreTheFactoryPresetsAndSelectingOneMovesTheParameters)
{
    ASSERT_NE (plugin, nullptr);
    std::set<juce::String> listed, factory (std::begin (factoryNames), std::end (factoryNames));
    int roomSmash = -1;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
    {
        listed.insert (plugin->getProgramName (i));
        if (plugin->getProgramName (i) == "Room Smash")
            roomSmash = i;
    }
    EXPECT_EQ (listed, factory);
    ASSERT_GE (roomSmash, 0);

    struct Case
    {
        const char* id;
        float plain;
    };
    const std::initializer_list<Case> cases = { { "threshold_A", -30.0f },
                                                { "threshold_B", -30.0f },
                                                { "output_B", 10.0f } };
    const auto shown = [&] {
        for (const auto& c : cases)
            if (std::abs (shownNumber (param (c.id)) - c.plain) >= 1e-3f)
                return false;
        return param ("hard_A").getCurrentValueAsText() == "On" && param ("link").getCurrentValueAsText() == "On";
    };

    plugin->setCurrentProgram (roomSmash);
    settle (*plugin);
    // The values come back from the plug-in's own message thread; a loaded machine may need longer.
    velmar::hosttest::runMessagesUntil (shown, 3000);
    for (const auto& c : cases)
        EXPECT_NEAR (shownNumber (param (c.id)), c.plain, 1e-3f) << c.id;
    EXPECT_EQ (param ("hard_A").getCurrentValueAsText(), "On");
    EXPECT_EQ (param ("link").getCurrentValueAsText(), "On");
}

// A DAW reopening a project: a new instance given the saved state shows what the old one had.
TEST_P (HostedFormatTest, SavedStateRestoresInANewInstance)
{
    ASSERT_NE (plugin, nullptr);
    struct Move
    {
        const char* id;
        float normalised;
    };
    const Move moves[] = { { "link", 0.0f },   { "threshold_A", 0.2f }, { "threshold_B", 0.8f }, { "gate_B", 0.6f },
                           { "hard_A", 1.0f }, { "scExternal", 1.0f },  { "output_A", 0.25f } };
    for (const auto& m : moves)
        param (m.id).setValueNotifyingHost (m.normalised);
    settle (*plugin);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    auto reopened = load();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (state.getData(), (int) state.getSize());
    settle (*reopened);

    for (const auto& e : velmar::test::expectedParameters)
        EXPECT_NEAR (param (*reopened, e.id).getValue(), param (e.id).getValue(), 1e-4f) << e.id;
    for (const auto& m : moves)
        EXPECT_NEAR (param (*reopened, m.id).getValue(), m.normalised, 1e-4f) << m.id;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedFormatTest, ::testing::ValuesIn (formats), formatName);

// What a user types into a VST3 host's text field goes to the plug-in to read (an LV2 host reads
// a port's number itself), and the host then shows what was typed.
class HostedVst3Test : public HostedFormatTest
{};

TEST_P (HostedVst3Test, TypedTextSetsWhatItSays)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "ratio_A", "4:1", "4.0:1" },
        { "ratio_B", "inf", "\xe2\x88\x9e:1" },
        { "gate_B", "off", "Off" },
        { "gate_A", "-40 dBu", "-40.0 dBu" },
        { "scExternal", "External", "External" },
        { "threshold_A", "-20 dB", "-20.0 dBu" },
        { "gateRate_A", "250 ms", "250 ms" },
        { "release_B", "1.5 s", "1.50 s" },
    };
    for (const auto& [id, typed, shown] : cases)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.getValueForText (juce::String::fromUTF8 (typed)));
        EXPECT_EQ (p.getCurrentValueAsText(), juce::String::fromUTF8 (shown)) << id << " <- " << typed;
    }
}

INSTANTIATE_TEST_SUITE_P (Vst3, HostedVst3Test, ::testing::Values (formats[0]), formatName);

#ifdef VELMAR_LV2_BUNDLE
// What an LV2 host reads from the bundle: every parameter a control port named by its identifier,
// in plain units with the plug-in's own ranges and defaults, and the version lilv compares when
// two copies meet.
TEST (HostedLv2, ParametersAreControlPortsWithPlainRangesAndDefaults)
{
    velmar::hosting::PluginHost host;
    juce::String error;
    auto plugin = host.load (lv2Bundle(), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    EXPECT_EQ (host.lastDescription().fileOrIdentifier, lv2Uri);

    struct Case
    {
        const char* id;
        float min, max, defaultValue;
    };
    const Case cases[] = {
        { "threshold_A", -40.0f, 20.0f, -10.0f }, { "ratio_A", 0.0f, 1.0f, 0.5f },
        { "attack_A", 0.1f, 200.0f, 3.0f },       { "release_A", 0.05f, 3.0f, 0.15f },
        { "output_A", -20.0f, 20.0f, 0.0f },      { "gate_A", -70.0f, -10.0f, -70.0f },
        { "gateRate_A", 0.02f, 2.0f, 0.05f },     { "threshold_B", -40.0f, 20.0f, -10.0f },
        { "gate_B", -70.0f, -10.0f, -70.0f },     { "gateRate_B", 0.02f, 2.0f, 0.05f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (velmar::hosting::findParameter (*plugin, c.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String ("sym:") + c.id);
        // The LV2 host shows a plain number for a continuous parameter.
        EXPECT_NEAR (p->getText (0.0f, 64).getFloatValue(), c.min, 1e-4f);
        EXPECT_NEAR (p->getText (1.0f, 64).getFloatValue(), c.max, 1e-4f);
        EXPECT_NEAR (p->getText (p->getDefaultValue(), 64).getFloatValue(), c.defaultValue, 1e-4f);
    }

    const auto dsp = lv2Bundle().getChildFile ("dsp.ttl").loadFileAsString();
    EXPECT_TRUE (dsp.contains ("lv2:minorVersion 9 ;")) << "version 0.9.0";
    EXPECT_TRUE (dsp.contains ("lv2:microVersion 0 ;")) << "version 0.9.0";
}
#endif

#ifdef VELMAR_STANDALONE_BINARY
namespace
{
juce::File standaloneBinary()
{
    return juce::File (
        juce::SystemStats::getEnvironmentVariable ("VELMAR_STANDALONE_BINARY", VELMAR_STANDALONE_BINARY));
}
} // namespace

// The Standalone application needs a display and an audio device; with the virtual display and no
// sound card it must still come up, show its window with the whole panel, and keep running until
// it is closed.
TEST (HostedStandalone, StartsShowsThePanelAndKeepsRunning)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";

    const auto binary = standaloneBinary();
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    juce::ChildProcess app;
    ASSERT_TRUE (app.start (juce::StringArray { binary.getFullPathName() }, juce::ChildProcess::wantStdErr));
    juce::Thread::sleep (4000);
    const auto running = app.isRunning();
    const auto output = running ? juce::String() : app.readAllProcessOutput();
    EXPECT_TRUE (running) << "exited with " << app.getExitCode() << ": " << output;

    // The window's line in the tree reads: 0x... "Velmar Twin": ("Velmar Twin" "Velmar Twin")  WxH+X+Y ...
    juce::ChildProcess xwininfo;
    ASSERT_TRUE (xwininfo.start (juce::StringArray { "xwininfo", "-root", "-tree" })) << "xwininfo (x11-utils) missing";
    juce::StringArray lines;
    lines.addLines (xwininfo.readAllProcessOutput());
    juce::String window;
    for (const auto& line : lines)
        if (line.contains ("\"Velmar Twin\":"))
            window = line;
    ASSERT_TRUE (window.isNotEmpty()) << "no window named Velmar Twin";
    const auto size = window.fromLastOccurrenceOf (")", false, false).trim().upToFirstOccurrenceOf ("+", false, false);
    EXPECT_GE (size.upToFirstOccurrenceOf ("x", false, false).getIntValue(), 1656) << window; // the panel's width
    EXPECT_GE (size.fromFirstOccurrenceOf ("x", false, false).getIntValue(), 271) << window;

    app.kill();
}
#endif
