// The offline renderer, run as a user runs it: as a separate process, headless, with the built
// bundle. Bad input must end in one line on stderr, a non-zero exit and no output file; good
// input in a file in the input's format, whatever the plug-in's signal path does to the sound.

#include <gtest/gtest.h>

#include "hosting/PluginHost.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
struct RunResult
{
    int exitCode = -1;
    juce::String out, err;
};

juce::File bundle() { return juce::File (VELMAR_VST3_BUNDLE); }

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock data;
    f.loadFileAsData (data);
    return data;
}

// Runs the renderer with stdout and stderr kept apart, which juce::ChildProcess cannot do.
RunResult runRenderer (const juce::StringArray& args, const juce::File& folder)
{
    const auto outFile = folder.getSiblingFile (folder.getFileName() + ".stdout");
    const auto errFile = folder.getSiblingFile (folder.getFileName() + ".stderr");

    std::vector<std::string> storage { VELMAR_RENDER_BINARY };
    for (const auto& a : args)
        storage.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    RunResult run;
    pid_t pid = 0;
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        waitpid (pid, &status, 0);
        run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }
    posix_spawn_file_actions_destroy (&actions);

    run.out = outFile.loadFileAsString();
    run.err = errFile.loadFileAsString();
    outFile.deleteFile();
    errFile.deleteFile();
    return run;
}

// Bursts of a 220 Hz tone a quarter-second long, alternating with near silence, so that a
// compressor and a gate both have something to do.
void writeAudio (const juce::File& file, juce::AudioFormat& format, int channels, double rate, double seconds, int bits)
{
    const auto n = (int) (rate * seconds);
    juce::AudioBuffer<float> buffer (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
        {
            const auto loud = ((int) (i / (rate / 4.0))) % 2 == 0;
            buffer.setSample (c, i, (loud ? 0.5f : 0.0005f) * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / (float) rate));
        }

    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned) channels, bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, n);
}

struct AudioFileInfo
{
    juce::String format;
    int channels = 0, bits = 0;
    double rate = 0.0;
    juce::int64 length = 0;
    float peak = 0.0f;
};

AudioFileInfo inspect (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    return { reader->getFormatName(), (int) reader->numChannels, (int) reader->bitsPerSample, reader->sampleRate,
             reader->lengthInSamples, buffer.getMagnitude (0, buffer.getNumSamples()) };
}

void writePreset (const juce::File& folder, const juce::String& fileStem, const juce::String& name,
                  std::initializer_list<std::pair<const char*, const char*>> params)
{
    juce::XmlElement preset ("OrrowellPreset");
    preset.setAttribute ("name", name);
    for (const auto& [id, value] : params)
    {
        auto* p = preset.createNewChildElement ("PARAM");
        p->setAttribute ("id", id);
        p->setAttribute ("value", value);
    }
    folder.createDirectory();
    preset.writeTo (folder.getChildFile (fileStem + ".vtwn"));
}

class RenderToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::createTempFile ("velmar-render-test");
        ASSERT_TRUE (dir.createDirectory());

        // Headless, and with presets of the test's own rather than the user's.
        unsetenv ("DISPLAY");
        setenv ("XDG_CONFIG_HOME", dir.getChildFile ("config").getFullPathName().toRawUTF8(), 1);

        writeAudio (file ("in.wav"), wav, 2, 48000.0, 1.0, 16);
        writeAudio (file ("mono44.wav"), wav, 1, 44100.0, 1.5, 16);
        writeAudio (file ("three.wav"), wav, 3, 48000.0, 0.2, 16);
        writeAudio (file ("sc44.wav"), wav, 1, 44100.0, 0.5, 16);
        writeAudio (file ("sc48.wav"), wav, 2, 48000.0, 0.5, 16);
        writeAudio (file ("in.aiff"), aiff, 2, 48000.0, 1.0, 24);
        file ("text.wav").replaceWithText ("this is not audio\n");
        writeWavClaimingAHugeCueChunk (file ("damaged.wav"));
        writeAiffClaimingAHugeInstrumentChunk (file ("damaged.aiff"));
        file ("folder").createDirectory();
        writePreset (presetFolder(), "fixture", "Fixture Punch", { { "threshold_A", "-25" }, { "power", "0" } });
    }

    void TearDown() override { dir.deleteRecursively(); }

    // Stereo 16-bit 48 kHz headers followed by a metadata chunk that claims a gigabyte: a reader
    // that believes it allocates and walks that much.
    static void writeWavClaimingAHugeCueChunk (const juce::File& target)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (4 + 24 + 16);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);      // PCM
        out.writeShort (2);      // channels
        out.writeInt (48000);
        out.writeInt (48000 * 4);
        out.writeShort (4);      // bytes per frame
        out.writeShort (16);     // bits
        out.write ("cue ", 4);
        out.writeInt (0x40000000);
        out.writeInt (0x40000000 / 24);
        out.writeInt (0);
        target.replaceWithData (out.getData(), out.getDataSize());
    }

    static void writeAiffClaimingAHugeInstrumentChunk (const juce::File& target)
    {
        const unsigned char rate48k[] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
        juce::MemoryOutputStream out;
        out.write ("FORM", 4);
        out.writeIntBigEndian (4 + 26 + 16);
        out.write ("AIFFCOMM", 8);
        out.writeIntBigEndian (18);
        out.writeShortBigEndian (2);    // channels
        out.writeIntBigEndian (0);      // frames
        out.writeShortBigEndian (16);   // bits
        out.write (rate48k, sizeof (rate48k));
        out.write ("INST", 4);
        out.writeIntBigEndian (0x40000000);
        out.writeInt64 (0);
        target.replaceWithData (out.getData(), out.getDataSize());
    }

    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }
    juce::File presetFolder() const { return file ("config/Orrowell/Velmar Twin/Presets"); }

    RunResult render (juce::StringArray args)
    {
        args.insert (0, bundle().getFullPathName());
        args.insert (0, "--plugin");
        return runRenderer (args, dir);
    }

    juce::StringArray listing() const
    {
        juce::StringArray names;
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, true))
            names.add (f.getRelativePathFrom (dir));
        // Hidden files too: a left-over temporary output would be one.
        for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, ".*"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    juce::File dir;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
};

//==============================================================================
struct BadInput
{
    const char* name;
    std::vector<const char*> args;              // "@" stands for the test's folder
    std::vector<const char*> messageContains;
};

const BadInput badInputs[] = {
    { "missing input file", { "@/nosuch.wav", "@/out.wav" }, { "input", "nosuch.wav: no such file" } },
    { "input is a folder", { "@/folder", "@/out.wav" }, { "is a folder" } },
    { "input is not audio", { "@/text.wav", "@/out.wav" }, { "text.wav is not a WAV or AIFF audio file" } },
    { "input has three channels", { "@/three.wav", "@/out.wav" }, { "has 3 channels", "mono or stereo" } },
    { "WAV with a chunk past its end", { "@/damaged.wav", "@/out.wav" }, { "damaged.wav is damaged", "'cue '", "past the end" } },
    { "AIFF with a chunk past its end", { "@/damaged.aiff", "@/out.aiff" }, { "damaged.aiff is damaged", "'INST'", "past the end" } },
    { "side-chain at another sample rate", { "--sidechain", "@/sc44.wav", "@/in.wav", "@/out.wav" },
      { "side-chain", "44100 Hz", "48000 Hz" } },
    { "side-chain rate checked against the demo too", { "--demo", "--sidechain", "@/sc44.wav", "@/out.wav" }, { "44100 Hz", "demo" } },
    { "side-chain is not audio", { "--sidechain", "@/text.wav", "@/in.wav", "@/out.wav" }, { "side-chain", "not a WAV or AIFF" } },
    { "side-chain missing", { "--sidechain", "@/nosuch.wav", "@/in.wav", "@/out.wav" }, { "side-chain", "no such file" } },
    { "unknown parameter lists the valid ones", { "--demo", "--set", "thresh_A=-20", "@/out.wav" },
      { "unknown parameter 'thresh_A'", "threshold_A", "gateRate_B", "meterOut_B", "link", "power", "scExternal" } },
    { "value above its range", { "--demo", "--set", "threshold_A=25", "@/out.wav" }, { "threshold_A=25 is outside its range -40 to 20 dBu" } },
    { "value below its range", { "--demo", "--set", "attack_B=0.01", "@/out.wav" }, { "attack_B=0.01 is outside its range 0.1 to 200 ms" } },
    { "value with a unit attached", { "--demo", "--set", "output_A=3dB", "@/out.wav" }, { "output_A=3dB: not a number" } },
    { "switch given a number", { "--demo", "--set", "power=2", "@/out.wav" }, { "power=2", "on or off" } },
    { "--set without a value", { "--demo", "--set", "threshold_A", "@/out.wav" }, { "--set takes ID=VALUE" } },
    { "output is the input", { "@/in.wav", "@/in.wav" }, { "same file as the input" } },
    { "output is the input by another path", { "@/in.wav", "@/folder/../in.wav" }, { "same file as the input" } },
    { "output is the side-chain", { "--sidechain", "@/sc48.wav", "@/in.wav", "@/sc48.wav" }, { "same file as the side-chain" } },
    { "output folder missing", { "@/in.wav", "@/nowhere/out.wav" }, { "nowhere", "does not exist" } },
    { "output is a folder", { "@/in.wav", "@/folder" }, { "folder" } },
    { "output extension not the input's format", { "@/in.wav", "@/out.aiff" }, { "input's format", ".wav" } },
    { "demo output neither WAV nor AIFF", { "--demo", "@/out.mp3" }, { ".wav, .aif or .aiff" } },
    { "unknown option", { "--demo", "--bogus", "@/out.wav" }, { "unknown option '--bogus'" } },
    { "no output file", {}, { "no output file given" } },
    { "too many files", { "@/in.wav", "@/a.wav", "@/b.wav" }, { "too many files" } },
    { "a lone file is never overwritten by the demo", { "@/in.wav" }, { "only one file given", "--demo" } },
    { "demo with an input file", { "--demo", "@/in.wav", "@/out.wav" }, { "--demo", "only OUTPUT" } },
    { "unknown preset lists the names there are", { "--preset", "Nope", "@/in.wav", "@/out.wav" },
      { "no preset named 'Nope'", "Fixture Punch" } },
    { "missing state file", { "--demo", "--state", "@/nosuch.state", "@/out.wav" }, { "state", "no such file" } },
    { "state file that is not a state", { "--demo", "--state", "@/text.wav", "@/out.wav" }, { "not a saved state" } },
    { "missing plug-in bundle", { "--demo", "--plugin", "@/nothing.vst3", "@/out.wav" }, { "no plug-in at", "nothing.vst3" } },
};

TEST_F (RenderToolTest, BadInputEndsInOneLineAndNoOutput)
{
    const auto inputBefore = bytesOf (file ("in.wav"));

    for (const auto& bad : badInputs)
    {
        SCOPED_TRACE (bad.name);
        const auto before = listing();

        juce::StringArray args;
        for (const auto* a : bad.args)
            args.add (juce::String (a).replace ("@", dir.getFullPathName()));

        // The last --plugin wins, so the bundle case still names the missing one.
        const auto run = render (args);

        EXPECT_NE (run.exitCode, 0);
        EXPECT_LT (run.exitCode, 128) << "crashed";
        EXPECT_TRUE (run.err.startsWith ("velmar_render: ")) << run.err;
        EXPECT_EQ (run.err.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << run.err;
        for (const auto* fragment : bad.messageContains)
            EXPECT_TRUE (run.err.contains (fragment)) << "missing '" << fragment << "' in: " << run.err;
        EXPECT_TRUE (run.out.isEmpty()) << run.out;

        EXPECT_EQ (listing(), before) << "files appeared or vanished";
        EXPECT_EQ (bytesOf (file ("in.wav")), inputBefore) << "the input was touched";
    }
}

TEST_F (RenderToolTest, FailedRenderLeavesAnExistingOutputAlone)
{
    file ("out.wav").replaceWithText ("an earlier render");
    const auto before = listing();

    // Fails only after the plug-in is loaded, the latest point before any audio is written.
    const auto run = render ({ "--preset", "Nope", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });

    EXPECT_EQ (run.exitCode, 1) << run.err;
    EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier render");
    EXPECT_EQ (listing(), before);
}

TEST_F (RenderToolTest, HelpListsTheOptionsAndEveryParameter)
{
    const auto run = render ({ "--help" });
    EXPECT_EQ (run.exitCode, 0);
    for (const auto* word : { "--set", "--preset", "--state", "--sidechain", "--plugin", "threshold_A", "scExternal" })
        EXPECT_TRUE (run.out.contains (word)) << word;
}

//==============================================================================
TEST_F (RenderToolTest, DemoRendersAsStereo48kWithAReportPerChannel)
{
    const auto run = render ({ "--demo", file ("demo.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.err.isEmpty()) << "stderr is not a terminal, so no progress bar: " << run.err;

    const auto info = inspect (file ("demo.wav"));
    EXPECT_EQ (info.format, "WAV file");
    EXPECT_EQ (info.channels, 2);
    EXPECT_EQ (info.rate, 48000.0);
    EXPECT_EQ (info.bits, 24);
    EXPECT_EQ (info.length, 8 * 48000);
    EXPECT_GT (info.peak, 0.001f) << "the demo came out silent";

    EXPECT_TRUE (run.out.contains ("input:      built-in demo"));
    EXPECT_TRUE (run.out.contains ("settings:   every parameter at its default"));
    EXPECT_TRUE (run.out.contains ("peak in"));
    EXPECT_TRUE (run.out.contains ("gated"));
    EXPECT_TRUE (run.out.contains ("\n      A ")) << run.out;
    EXPECT_TRUE (run.out.contains ("\n      B ")) << run.out;
}

TEST_F (RenderToolTest, MonoFileKeepsItsFormatRateDepthAndLength)
{
    const auto run = render ({ file ("mono44.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto in = inspect (file ("mono44.wav"));
    const auto out = inspect (file ("out.wav"));
    EXPECT_EQ (out.format, in.format);
    EXPECT_EQ (out.channels, 1);
    EXPECT_EQ (out.rate, 44100.0);
    EXPECT_EQ (out.bits, 16);
    EXPECT_EQ (out.length, in.length);

    EXPECT_TRUE (run.out.contains ("\n      A ")) << run.out;
    EXPECT_FALSE (run.out.contains ("\n      B ")) << "a mono file has one channel: " << run.out;
}

TEST_F (RenderToolTest, AiffWithSideChainStaysAiff)
{
    const auto run = render ({ "--sidechain", file ("sc48.wav").getFullPathName(), "--set", "scExternal=on",
                               file ("in.aiff").getFullPathName(), file ("out.aif").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto out = inspect (file ("out.aif"));
    EXPECT_EQ (out.format, "AIFF file");
    EXPECT_EQ (out.channels, 2);
    EXPECT_EQ (out.bits, 24);
    EXPECT_EQ (out.length, 48000);
    EXPECT_TRUE (run.out.contains ("side-chain: sc48.wav")) << run.out;
    EXPECT_TRUE (run.out.contains ("scExternal=External")) << run.out;
}

TEST_F (RenderToolTest, SetValuesReachThePluginInPlainUnits)
{
    // The report reads each value back from the hosted plug-in in its own display text, so this
    // proves the round trip identifier -> hashed VST3 id -> plug-in range -> value.
    const auto run = render ({ "--set", "link=off", "--set", "threshold_A=-20", "--set", "attack_B=10",
                               "--set", "gateRate_A=0.25", "--set", "ratio_B=0.5", "--set", "hard_A=on",
                               file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    for (const auto* text : { "link=Off", "threshold_A=-20.0 dBu", "attack_B=10 ms", "gateRate_A=250 ms", "hard_A=On" })
        EXPECT_TRUE (run.out.contains (text)) << text << " in " << run.out;
    EXPECT_FALSE (run.out.contains ("ratio_B")) << "0.5 is the default and must not be listed as changed";
}

TEST_F (RenderToolTest, UserPresetLoadsByNameAndKeepsTheSessionSwitches)
{
    for (const auto* name : { "Fixture Punch", "fixture punch" })
    {
        SCOPED_TRACE (name);
        const auto run = render ({ "--preset", name, file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.out.contains ("threshold_A=-25.0 dBu")) << run.out;
        EXPECT_FALSE (run.out.contains ("power=")) << "power stays out of preset loads: " << run.out;
    }

    // Later --set values win over the preset.
    const auto run = render ({ "--preset", "Fixture Punch", "--set", "threshold_A=-5", file ("in.wav").getFullPathName(),
                               file ("out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.out.contains ("threshold_A=-5.0 dBu")) << run.out;
}

//==============================================================================
// These two need the plug-in's factory programs and state restore; until it has them they check
// only that the renderer accepts the input, and are reported as skipped.
class RenderToolWithPluginTest : public RenderToolTest
{
protected:
    void SetUp() override
    {
        RenderToolTest::SetUp();
        juce::String error;
        plugin = host.load (bundle(), 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override
    {
        plugin.reset();
        RenderToolTest::TearDown();
    }

    velmar::hosting::PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (RenderToolWithPluginTest, FactoryPresetLoadsByProgramName)
{
    if (plugin->getNumPrograms() < 2)
        GTEST_SKIP() << "the plug-in lists no factory programs yet";

    const auto name = plugin->getProgramName (plugin->getNumPrograms() - 1);
    const auto run = render ({ "--preset", name, file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.out.contains ("preset \"" + name + "\"")) << run.out;

    const auto bad = render ({ "--preset", "Nope", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    EXPECT_TRUE (bad.err.contains (plugin->getProgramName (1))) << "factory names listed: " << bad.err;
}

TEST_F (RenderToolWithPluginTest, SavedStateIsRestoredBeforeRendering)
{
    // Both kinds a user may hold: what a host saves for the hosted plug-in, and the plug-in's own blob.
    auto* threshold = velmar::hosting::findParameter (*plugin, "threshold_A");
    ASSERT_NE (threshold, nullptr);
    threshold->setValueNotifyingHost (threshold->getValueForText ("-30"));

    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    ASSERT_TRUE (file ("host.state").replaceWithData (hostState.getData(), hostState.getSize()));

    juce::XmlElement tree ("VelmarTwin");
    for (const auto& [id, value] : { std::pair { "threshold_A", "-30" }, std::pair { "link", "1" } })
    {
        auto* p = tree.createNewChildElement ("PARAM");
        p->setAttribute ("id", id);
        p->setAttribute ("value", value);
    }
    juce::MemoryBlock pluginBlob;
    juce::AudioProcessor::copyXmlToBinary (tree, pluginBlob);
    ASSERT_TRUE (file ("plugin.state").replaceWithData (pluginBlob.getData(), pluginBlob.getSize()));

    std::vector<RunResult> runs;
    for (const auto* stateFile : { "host.state", "plugin.state" })
    {
        runs.push_back (render ({ "--demo", "--state", file (stateFile).getFullPathName(), file ("out.wav").getFullPathName() }));
        ASSERT_EQ (runs.back().exitCode, 0) << stateFile << ": " << runs.back().err;
    }

    // A plug-in that saves no state of its own yet has nothing to restore either.
    const auto envelope = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    ASSERT_NE (envelope, nullptr);
    juce::MemoryBlock componentState;
    if (auto* component = envelope->getChildByName ("IComponent"))
        componentState.fromBase64Encoding (component->getAllSubText());
    if (juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize()) == nullptr)
        GTEST_SKIP() << "the plug-in saves no state yet";

    for (const auto& run : runs)
        EXPECT_TRUE (run.out.contains ("threshold_A=-30.0 dBu")) << run.out;
}
} // namespace
