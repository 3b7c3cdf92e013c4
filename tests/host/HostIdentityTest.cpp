// What a VST3 host sees when it scans and instantiates the built bundle.

#include <dlfcn.h>

#include "HostFixture.h"
#include "support/ExpectedParameters.h"

#include "ProductIdentity.h"

namespace
{
using Set = juce::AudioChannelSet;

// Packs channel sets into the layout a host proposes; in the cases below the first input is the
// main bus and the second the side-chain.
juce::AudioProcessor::BusesLayout layout (juce::Array<Set> inputs, juce::Array<Set> outputs)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses = inputs;
    l.outputBuses = outputs;
    return l;
}
} // namespace

// Each place a host reads the product's identity from, against the one the build was given.
TEST_F (HostedPluginTest, IdentityAsScanned)
{
    namespace identity = velmar::identity;
    const auto& d = host.lastDescription();
    struct Case
    {
        const char* what;
        juce::String seen, expected;
    };
    // Each row pairs what the host reads with the build's identity; the bundle's folder must be
    // the product name plus ".vst3".
    const Case cases[] = {
        { "name in the host's list", d.name, identity::productName },
        { "maker in the host's list", d.manufacturerName, identity::vendor },
        { "version in the host's list", d.version, identity::version },
        { "format", d.pluginFormatName, "VST3" },
        { "name the instance reports", plugin->getName(), identity::productName },
        { "bundle's folder name", juce::File (d.fileOrIdentifier).getFileName(),
          juce::String (identity::productName) + ".vst3" },
    };
    // The row's label goes with each failure, so a mismatch names the place it was read from.
    for (const auto& c : cases)
        EXPECT_EQ (c.seen, c.expected) << c.what;

    // The category may list several tags; contains checks each one without fixing their order.
    EXPECT_TRUE (d.category.contains ("Fx"));
    EXPECT_TRUE (d.category.contains ("Dynamics"));
    EXPECT_FALSE (d.isInstrument);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (plugin->hasEditor());
}

TEST_F (HostedPluginTest, ParametersInHostOrderWithDefaultsTextsAndUnits)
{
    const auto& params = plugin->getParameters();
    // The framework's wrapper adds its own bypass (and, with several programs, a program) parameter
    // after ours.
    ASSERT_GE (params.size(), 25);

    // Index i in the host's list must match entry i of expectedParameters, so reordering either
    // side fails here.
    for (int i = 0; i < 25; ++i)
    {
        const auto& e = velmar::test::expectedParameters[i];
        SCOPED_TRACE (e.id);
        auto* p = params[i];
        // ASSERT ends the whole test, not just this entry, when the host does not wrap a parameter
        // this way.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (hosted, nullptr);
        // The host-side ID comes from the plug-in's string ID through vst3ParameterId.
        EXPECT_EQ (hosted->getParameterID(), velmar::hosting::vst3ParameterId (e.id));
        EXPECT_EQ (p->getName (128), e.name);
        EXPECT_EQ (p->getLabel(), e.unit);
        // The 5e-5 tolerance absorbs float rounding of the normalised default.
        EXPECT_NEAR (p->getDefaultValue(), e.defaultNormalised, 5e-5f);
        EXPECT_NEAR (p->getValue(), e.defaultNormalised, 5e-5f);
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String::fromUTF8 (e.defaultText));
        EXPECT_TRUE (p->isAutomatable());
    }
}

TEST_F (HostedPluginTest, HostTextsFollowTheValue)
{
    // The ratio mapping is not linear: 0.75 normalised reads 11.4286:1, and the top of the range
    // shows its own text rather than a number.
    auto& ratio = param ("ratio_A");
    ratio.setValue (0.75f);
    EXPECT_EQ (ratio.getCurrentValueAsText(), "11.4286:1");
    ratio.setValue (1.0f);
    EXPECT_EQ (ratio.getCurrentValueAsText(), juce::String::fromUTF8 ("\xe2\x88\x9e:1"));

    auto& source = param ("scExternal");
    source.setValue (1.0f);
    EXPECT_EQ (source.getCurrentValueAsText(), "External");
}

TEST_F (HostedPluginTest, BusLayoutsAsNegotiated)
{
    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    // Main input must match the output; the side-chain may be stereo, mono or disabled, but not
    // 5.1.
    const Case cases[] = {
        { "stereo with stereo side-chain", layout ({ Set::stereo(), Set::stereo() }, { Set::stereo() }), true },
        { "stereo with disabled side-chain", layout ({ Set::stereo(), Set::disabled() }, { Set::stereo() }), true },
        { "stereo with mono side-chain", layout ({ Set::stereo(), Set::mono() }, { Set::stereo() }), true },
        { "mono with mono side-chain", layout ({ Set::mono(), Set::mono() }, { Set::mono() }), true },
        { "mono in, stereo out", layout ({ Set::mono(), Set::stereo() }, { Set::stereo() }), false },
        { "stereo with 5.1 side-chain", layout ({ Set::stereo(), Set::create5point1() }, { Set::stereo() }), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (plugin->checkBusesLayoutSupported (c.layout), c.accepted) << c.what;

    // Two inputs (main and side-chain) and one output.
    EXPECT_EQ (plugin->getBusCount (true), 2);
    EXPECT_EQ (plugin->getBusCount (false), 1);
}

TEST_F (HostedPluginTest, QuietAudioPassesUnchanged)
{
    // Only this test prepares the plug-in; the fixture's SetUp just loads it.
    plugin->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (plugin->getTotalNumInputChannels(), blockSize);
    buffer.clear();
    // A fixed seed gives the same noise on every run.
    juce::Random random (7);
    // -40 dBFS: far below the default threshold, with the gate off, so every stage is at unity.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, 0.01f * (random.nextFloat() * 2.0f - 1.0f));

    juce::AudioBuffer<float> input;
    input.makeCopyOf (buffer);
    juce::MidiBuffer midi;
    // The same input is processed four times and only the last block is compared, so the check
    // covers a plug-in that has been running, not just its first block.
    for (int block = 0; block < 4; ++block)
    {
        buffer.makeCopyOf (input);
        plugin->processBlock (buffer, midi);
    }

    // Unity means bit-identical output; ASSERT stops at the first differing sample.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;
    EXPECT_TRUE (midi.isEmpty());
    // Pairs with prepareToPlay above.
    plugin->releaseResources();
}

TEST (HostedModule, ExportsTheVst3EntryPoints)
{
    // Uses the build's path directly, not the environment override that bundle() honours, and
    // expects the x86_64 Linux layout inside the bundle.
    const auto binary = juce::File (VELMAR_VST3_BUNDLE)
                            .getChildFile ("Contents/x86_64-linux")
                            .getChildFile (juce::String (velmar::identity::productName) + ".so");
    ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

    // Lazy binding resolves functions only when called, and RTLD_LOCAL keeps the module's symbols
    // out of the global scope; the entry points are only looked up, never run.
    auto* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    for (auto symbol : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_NE (dlsym (handle, symbol), nullptr) << symbol;
    dlclose (handle);
}
