// The offline renderer, run as a user runs it: as a separate process, headless, with the built
// bundle. Bad input must end in one line on stderr, a non-zero exit and no output file; good
// input in a file in the input's format, whatever the plug-in's signal path does to the sound.

#include <gtest/gtest.h>

#include "hosting/PluginHost.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
struct RunResult
{
    int exitCode = -1;
    juce::String out, err;
    bool hung = false; // still running at the deadline, and killed
};

juce::File bundle() { return juce::File (VELMAR_VST3_BUNDLE); }

juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock data;
    f.loadFileAsData (data);
    return data;
}

// The body of a WAV format chunk for 16-bit stereo PCM at 48 kHz, after its name.
void writeStereo16BitFormat (juce::OutputStream& out)
{
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort (2); // channels
    out.writeInt (48000);
    out.writeInt (48000 * 4);
    out.writeShort (4); // bytes per frame
    out.writeShort (16); // bits
}

// The renderer started as a child process with stdout and stderr kept apart, which
// juce::ChildProcess cannot do.
class RendererProcess
{
public:
    // Where standard output goes: a file the test reads, or a pipe whose reader has gone, as
    // in a batch piped into `head` once `head` has exited.
    enum class Stdout
    {
        file,
        closedPipe
    };

    RendererProcess (const juce::StringArray& args, const juce::File& folder, Stdout out = Stdout::file)
        : RendererProcess (utf8 (args), folder, out)
    {}

    // Arguments as raw bytes, which need not be UTF-8.
    RendererProcess (const std::vector<std::string>& args, const juce::File& folder, Stdout out = Stdout::file)
        : outFile (folder.getSiblingFile (folder.getFileName() + ".stdout")),
          errFile (folder.getSiblingFile (folder.getFileName() + ".stderr"))
    {
        std::vector<std::string> storage { VELMAR_RENDER_BINARY };
        storage.insert (storage.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& s : storage)
            argv.push_back (s.data());
        argv.push_back (nullptr);

        int pipeEnds[2] = { -1, -1 };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        if (out == Stdout::closedPipe && pipe (pipeEnds) == 0)
        {
            posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], 1);
            posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
            posix_spawn_file_actions_addclose (&actions, pipeEnds[1]);
        }
        else
        {
            posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(),
                                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy (&actions);

        // The reading end closes at once: the first line the renderer prints meets no reader.
        for (const auto end : pipeEnds)
            if (end >= 0)
                close (end);
    }

    static std::vector<std::string> utf8 (const juce::StringArray& args)
    {
        std::vector<std::string> bytes;
        for (const auto& a : args)
            bytes.push_back (a.toStdString());
        return bytes;
    }

    // A guard for a renderer that hangs, which is the fault such a test looks for: it is killed
    // after `seconds`, far more than a working one needs, and the result says so.
    RunResult waitAtMost (int seconds)
    {
        // Polled without reaping, so that wait() still collects the exit status.
        const auto running = [this] {
            siginfo_t info {};
            return pid > 0 && waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
        };
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000u;
        while (running() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (10);

        bool hung = false;
        if (running())
        {
            hung = true;
            kill (pid, SIGKILL);
        }
        auto run = wait();
        run.hung = hung;
        return run;
    }

    void signal (int number) const
    {
        if (pid > 0)
            kill (pid, number);
    }

    RunResult wait()
    {
        RunResult run;
        if (pid > 0)
        {
            int status = 0;
            waitpid (pid, &status, 0);
            run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            pid = 0;
        }
        run.out = outFile.loadFileAsString();
        run.err = errFile.loadFileAsString();
        outFile.deleteFile();
        errFile.deleteFile();
        return run;
    }

    ~RendererProcess()
    {
        if (pid > 0)
        {
            kill (pid, SIGKILL);
            wait();
        }
    }

private:
    juce::File outFile, errFile;
    pid_t pid = 0;
};

RunResult runRenderer (const juce::StringArray& args, const juce::File& folder)
{
    return RendererProcess (args, folder).wait();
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
            buffer.setSample (c, i,
                              (loud ? 0.5f : 0.0005f)
                                  * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / (float) rate));
        }

    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned) channels, bits, {}, 0));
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
    return { reader->getFormatName(), (int) reader->numChannels, (int) reader->bitsPerSample,
             reader->sampleRate,      reader->lengthInSamples,   buffer.getMagnitude (0, buffer.getNumSamples()) };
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

// How a test file stores its samples, written byte by byte so that the test depends on no
// writer of the framework's (which cannot write several of these).
struct SampleLayout
{
    const char* name;
    bool aiff;
    int bits;
    bool isFloat;
    bool extensible = false; // a WAV header as sox writes it: WAVE_FORMAT_EXTENSIBLE, a 'fact' chunk
};

// Interleaved frames of `channels` channels; each word is an integer code (right-justified, two's
// complement) or the bits of a 32-bit float. Wider samples get the word zero-extended, which is
// all the zeros of a 64-bit fixture need.
void writeRawAudio (const juce::File& target, const SampleLayout& layout, int channels,
                    const std::vector<juce::uint32>& words)
{
    const auto bytesPerSample = layout.bits / 8;
    juce::MemoryOutputStream data;
    for (auto word : words)
        for (int b = 0; b < bytesPerSample; ++b)
        {
            const auto shift = 8 * (layout.aiff ? bytesPerSample - 1 - b : b);
            auto byte = shift < 32 ? (word >> shift) & 0xff : 0u;
            // 8-bit WAV is unsigned: offset by half the range.
            if (! layout.aiff && layout.bits == 8)
                byte = (byte + 0x80) & 0xff;
            data.writeByte ((char) byte);
        }

    const auto frames = (int) words.size() / channels;
    juce::MemoryOutputStream out;
    if (! layout.aiff)
    {
        const auto formatLength = layout.extensible ? 40 : 16;
        const auto factBytes = layout.extensible ? 12 : 0;
        out.write ("RIFF", 4);
        out.writeInt ((int) (4 + 8 + formatLength + factBytes + 8 + data.getDataSize()));
        out.write ("WAVEfmt ", 8);
        out.writeInt (formatLength);
        out.writeShort (layout.extensible ? (short) 0xfffe : (short) (layout.isFloat ? 3 : 1));
        out.writeShort ((short) channels);
        out.writeInt (48000);
        out.writeInt (48000 * channels * bytesPerSample);
        out.writeShort ((short) (channels * bytesPerSample));
        out.writeShort ((short) layout.bits);
        if (layout.extensible)
        {
            const unsigned char guidTail[] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                               0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
            out.writeShort (22); // extension size
            out.writeShort ((short) layout.bits); // valid bits
            out.writeInt (channels == 1 ? 4 : 3); // speaker mask
            out.writeShort (layout.isFloat ? 3 : 1); // the sub-format's tag, then the rest of its GUID
            out.write (guidTail, sizeof (guidTail));
            out.write ("fact", 4);
            out.writeInt (4);
            out.writeInt (frames);
        }
        out.write ("data", 4);
        out.writeInt ((int) data.getDataSize());
    }
    else
    {
        const unsigned char rate48k[] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
        const auto commLength = layout.isFloat ? 18 + 4 + 2 : 18;
        out.write ("FORM", 4);
        out.writeIntBigEndian ((int) (4 + 8 + commLength + 16 + data.getDataSize()));
        out.write (layout.isFloat ? "AIFC" : "AIFF", 4);
        out.write ("COMM", 4);
        out.writeIntBigEndian (commLength);
        out.writeShortBigEndian ((short) channels);
        out.writeIntBigEndian (frames);
        out.writeShortBigEndian ((short) layout.bits);
        out.write (rate48k, sizeof (rate48k));
        if (layout.isFloat)
        {
            out.write ("fl32", 4);
            out.writeShort (0); // empty name, padded
        }
        out.write ("SSND", 4);
        out.writeIntBigEndian ((int) (8 + data.getDataSize()));
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
    }
    out << data.getMemoryBlock();
    target.replaceWithData (out.getData(), out.getDataSize());
}

// A file's samples as its reader delivers them (integers left-justified, floats as their bits),
// with what the reader says about their format.
struct DecodedAudio
{
    juce::String format;
    int channels = 0, bits = 0;
    bool isFloat = false;
    std::vector<std::vector<int>> samples;
};

DecodedAudio decode (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};

    DecodedAudio audio { reader->getFormatName(),
                         (int) reader->numChannels,
                         (int) reader->bitsPerSample,
                         reader->usesFloatingPointData,
                         {} };
    audio.samples.assign ((size_t) audio.channels, std::vector<int> ((size_t) reader->lengthInSamples));
    std::vector<int*> channels;
    for (auto& c : audio.samples)
        channels.push_back (c.data());
    reader->read (channels.data(), audio.channels, 0, (int) reader->lengthInSamples, false);
    return audio;
}

// A copy of `source` that stops after `keep` bytes, as a copy that failed or a download that broke
// off leaves it; its header still declares the whole length.
void writeCutCopy (const juce::File& source, const juce::File& target, juce::int64 keep)
{
    const auto bytes = bytesOf (source);
    target.replaceWithData (bytes.getData(), (size_t) juce::jmin ((juce::int64) bytes.getSize(), keep));
}

// Where the first sample of a WAV's or AIFF's audio lies, found by its chunk's name.
juce::int64 audioStartOf (const juce::File& f)
{
    const auto text = bytesOf (f);
    const auto* bytes = static_cast<const char*> (text.getData());
    for (size_t i = 12; i + 8 <= text.getSize(); ++i)
    {
        if (std::memcmp (bytes + i, "data", 4) == 0)
            return (juce::int64) i + 8;
        if (std::memcmp (bytes + i, "SSND", 4) == 0)
            return (juce::int64) i + 16;
    }
    return -1;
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
        writeWave64Start (file ("sox.w64"));
        writeWavWithEmptyChunks (file ("chunks.wav"), 5000);
        // A state nested deeper than any reader's stack could follow, and a name that is a pipe,
        // which would block a plain read for ever.
        file ("deep.state").replaceWithText (juce::String::repeatedString ("<a>", 30000));
        ::mkfifo (file ("pipe.state").getFullPathName().toRawUTF8(), 0600);
        writePreset (presetFolder(), "fixture", "Fixture Punch", { { "threshold_A", "-25" }, { "power", "0" } });
        presetFolder().getChildFile ("broken.vtwn").replaceWithText ("<OrrowellPreset name=\"Broken\"><PARAM");
        writeRawAudio (file ("float64.wav"), { "64-bit float WAV", false, 64, true }, 2, { 0, 0 });
        writeAudio (file ("three.flac"), flac, 3, 48000.0, 0.2, 16);
        writeWavWithFormatTag (file ("adpcm.wav"), 0x0011, 4);
        // A WAV file whose header declares a second of audio and that stops where it should begin.
        writeAudio (file ("whole.wav"), wav, 2, 48000.0, 1.0, 16);
        writeCutCopy (file ("whole.wav"), file ("header-only.wav"), audioStartOf (file ("whole.wav")));
        // The first page of an Ogg stream whose first packet is an Opus header.
        {
            juce::MemoryOutputStream out;
            out.write ("OggS", 4);
            out.writeRepeatedByte (0, 22);
            out.writeByte (1); // one segment
            out.writeByte (19); // of 19 bytes
            out.write ("OpusHead", 8);
            out.writeRepeatedByte (0, 11);
            file ("opus.ogg").replaceWithData (out.getData(), out.getDataSize());
        }
    }

    void TearDown() override { dir.deleteRecursively(); }

    // A mono WAV header of a compressed encoding, with a few bytes of its audio.
    static void writeWavWithFormatTag (const juce::File& target, int tag, int bits)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (4 + 24 + 8 + 256);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort ((short) tag);
        out.writeShort (1);
        out.writeInt (48000);
        out.writeInt (48000 * bits / 8);
        out.writeShort (256);
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt (256);
        out.writeRepeatedByte (0x11, 256);
        target.replaceWithData (out.getData(), out.getDataSize());
    }

    // The start of a Wave64 file as sox writes it: the GUIDs of its "riff" and "wave" chunks.
    static void writeWave64Start (const juce::File& target)
    {
        const unsigned char riff[] = { 'r',  'i',  'f',  'f',  0x2e, 0x91, 0xcf, 0x11,
                                       0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00 };
        const unsigned char wave[] = { 'w',  'a',  'v',  'e',  0xf3, 0xac, 0xd3, 0x11,
                                       0x8c, 0xd1, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a };
        juce::MemoryOutputStream out;
        out.write (riff, sizeof (riff));
        out.writeInt64 (40);
        out.write (wave, sizeof (wave));
        target.replaceWithData (out.getData(), out.getDataSize());
    }

    // A stereo 16-bit header and then `count` empty chunks, which no real file has.
    static void writeWavWithEmptyChunks (const juce::File& target, int count)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (4 + 24 + 8 * count);
        out.write ("WAVEfmt ", 8);
        writeStereo16BitFormat (out);
        for (int i = 0; i < count; ++i)
        {
            out.write ("junk", 4);
            out.writeInt (0);
        }
        target.replaceWithData (out.getData(), out.getDataSize());
    }

    // Stereo 16-bit 48 kHz headers followed by a metadata chunk that claims a gigabyte: a reader
    // that believes it allocates and walks that much.
    static void writeWavClaimingAHugeCueChunk (const juce::File& target)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (4 + 24 + 16);
        out.write ("WAVEfmt ", 8);
        writeStereo16BitFormat (out);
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
        out.writeShortBigEndian (2); // channels
        out.writeIntBigEndian (0); // frames
        out.writeShortBigEndian (16); // bits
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

    // For a render whose fault would be to hang: killed after `seconds` (see waitAtMost).
    RunResult renderAtMost (int seconds, juce::StringArray args)
    {
        args.insert (0, bundle().getFullPathName());
        args.insert (0, "--plugin");
        return RendererProcess (args, dir).waitAtMost (seconds);
    }

    juce::StringArray listing() const
    {
        juce::StringArray names;
        for (const auto& f :
             dir.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, true))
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
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
};

//==============================================================================
struct BadInput
{
    const char* name;
    std::vector<const char*> args; // "@" stands for the test's folder
    std::vector<const char*> messageContains;
};

const BadInput badInputs[] = {
    { "missing input file", { "@/nosuch.wav", "@/out.wav" }, { "input", "nosuch.wav: no such file" } },
    { "input is a folder", { "@/folder", "@/out.wav" }, { "is a folder" } },
    { "input is not audio",
      { "@/text.wav", "@/out.wav" },
      { "text.wav is not a WAV, AIFF, FLAC or Ogg Vorbis audio file" } },
    { "input has three channels", { "@/three.wav", "@/out.wav" }, { "has 3 channels", "mono or stereo" } },
    { "WAV with a chunk past its end",
      { "@/damaged.wav", "@/out.wav" },
      { "damaged.wav is damaged", "'cue '", "past the end" } },
    { "AIFF with a chunk past its end",
      { "@/damaged.aiff", "@/out.aiff" },
      { "damaged.aiff is damaged", "'INST'", "past the end" } },
    { "side-chain at another sample rate",
      { "--sidechain", "@/sc44.wav", "@/in.wav", "@/out.wav" },
      { "side-chain", "44100 Hz", "48000 Hz" } },
    { "side-chain rate checked against the demo too",
      { "--demo", "--sidechain", "@/sc44.wav", "@/out.wav" },
      { "44100 Hz", "demo" } },
    { "side-chain is not audio",
      { "--sidechain", "@/text.wav", "@/in.wav", "@/out.wav" },
      { "side-chain", "not a WAV, AIFF" } },
    { "side-chain missing",
      { "--sidechain", "@/nosuch.wav", "@/in.wav", "@/out.wav" },
      { "side-chain", "no such file" } },
    { "unknown parameter lists the valid ones",
      { "--demo", "--set", "thresh_A=-20", "@/out.wav" },
      { "unknown parameter 'thresh_A'", "threshold_A", "gateRate_B", "meterOut_B", "link", "power", "scExternal" } },
    { "value above its range",
      { "--demo", "--set", "threshold_A=25", "@/out.wav" },
      { "threshold_A=25 is outside its range -40 to 20 dBu" } },
    { "value below its range",
      { "--demo", "--set", "attack_B=0.01", "@/out.wav" },
      { "attack_B=0.01 is outside its range 0.1 to 200 ms" } },
    { "value with a unit attached",
      { "--demo", "--set", "output_A=3dB", "@/out.wav" },
      { "output_A=3dB: not a number" } },
    { "switch given a number", { "--demo", "--set", "power=2", "@/out.wav" }, { "power=2", "on or off" } },
    { "--set without a value", { "--demo", "--set", "threshold_A", "@/out.wav" }, { "--set takes ID=VALUE" } },
    { "output is the input", { "@/in.wav", "@/in.wav" }, { "same file as the input" } },
    { "output is the input by another path", { "@/in.wav", "@/folder/../in.wav" }, { "same file as the input" } },
    { "output is the side-chain",
      { "--sidechain", "@/sc48.wav", "@/in.wav", "@/sc48.wav" },
      { "same file as the side-chain" } },
    { "output folder missing", { "@/in.wav", "@/nowhere/out.wav" }, { "nowhere", "does not exist" } },
    { "output is a folder", { "@/in.wav", "@/folder" }, { "folder" } },
    { "output extension names no format the renderer writes",
      { "@/in.wav", "@/out.mp3" },
      { "writes WAV, AIFF or FLAC", ".wav, .aif, .aiff or .flac" } },
    { "Ogg Vorbis output refused", { "--demo", "@/out.ogg" }, { "Ogg Vorbis is read, not written" } },
    { "unknown option", { "--demo", "--bogus", "@/out.wav" }, { "unknown option '--bogus'" } },
    { "no output file", {}, { "no output file given" } },
    { "too many files", { "@/in.wav", "@/a.wav", "@/b.wav" }, { "too many files" } },
    { "a lone file is never overwritten by the demo", { "@/in.wav" }, { "only one file given", "--demo" } },
    { "demo with an input file", { "--demo", "@/in.wav", "@/out.wav" }, { "--demo", "only OUTPUT" } },
    { "unknown preset lists the names there are",
      { "--preset", "Nope", "@/in.wav", "@/out.wav" },
      { "no preset named 'Nope'", "Fixture Punch" } },
    { "missing state file", { "--demo", "--state", "@/nosuch.state", "@/out.wav" }, { "state", "no such file" } },
    { "state file that is not a state", { "--demo", "--state", "@/text.wav", "@/out.wav" }, { "not a saved state" } },
    { "state nested too deep says so",
      { "--demo", "--state", "@/deep.state", "@/out.wav" },
      { "deep.state is not a saved state", "levels deep" } },
    { "state that is a pipe is not read",
      { "--demo", "--state", "@/pipe.state", "@/out.wav" },
      { "not a regular file" } },
    { "missing plug-in bundle",
      { "--demo", "--plugin", "@/nothing.vst3", "@/out.wav" },
      { "no plug-in at", "nothing.vst3" } },
    { "64-bit float WAV says what it cannot read",
      { "@/float64.wav", "@/out.wav" },
      { "float64.wav is a WAV file in 64-bit float samples", "32-bit float" } },
    { "misspelled parameter", { "--demo", "--set", "treshold_A=-20", "@/out.wav" }, { "did you mean 'threshold_A'?" } },
    { "parameter without its channel",
      { "--demo", "--set", "gateRate=0.1", "@/out.wav" },
      { "did you mean 'gateRate_A' or 'gateRate_B'?" } },
    { "misspelled option", { "--demo", "--sidechian", "@/sc48.wav", "@/out.wav" }, { "did you mean '--sidechain'?" } },
    { "misspelled preset",
      { "--preset", "Fixture Punh", "@/in.wav", "@/out.wav" },
      { "did you mean 'Fixture Punch'?" } },
    { "broken user preset asked for by its file name",
      { "--preset", "broken", "@/in.wav", "@/out.wav" },
      { "broken.vtwn cannot be loaded", "not readable XML" } },
    { "--list-presets with files", { "--list-presets", "@/out.wav" }, { "--list-presets takes no files" } },
    { "two inputs would share an output name",
      { "--out-dir", "@/folder", "@/in.wav", "@/elsewhere/in.wav" },
      { "would both be written to", "folder/in.wav" } },
    { "batch output would overwrite an input",
      { "--out-dir", "@", "@/in.wav" },
      { "would overwrite the input", "in.wav" } },
    { "--out-dir that does not exist", { "--out-dir", "@/nowhere", "@/in.wav" }, { "nowhere", "no such folder" } },
    { "--jobs not a number",
      { "--out-dir", "@/folder", "--jobs", "two", "@/in.wav" },
      { "--jobs takes a whole number" } },
    { "--format not one the renderer writes",
      { "--out-dir", "@/folder", "--format", "mp3", "@/in.wav" },
      { "--format takes wav, aiff or flac" } },
    { "--plot not a PNG", { "--demo", "--plot", "@/levels.jpg", "@/out.wav" }, { "levels.jpg", "PNG" } },
    { "Ogg file with Opus in it", { "@/opus.ogg", "@/out.wav" }, { "Ogg file with Opus audio", "Ogg Vorbis" } },
    { "FLAC with three channels", { "@/three.flac", "@/out.wav" }, { "has 3 channels" } },
    { "compressed WAV says it is compressed",
      { "@/adpcm.wav", "@/out.wav" },
      { "adpcm.wav is a WAV file in compressed (IMA ADPCM, format tag 0x0011) samples" } },
    { "Wave64 file is named as such", { "@/sox.w64", "@/out.wav" }, { "sox.w64 is a Wave64 (W64) file", "RF64" } },
    { "WAV with thousands of empty chunks",
      { "@/chunks.wav", "@/out.wav" },
      { "chunks.wav is damaged", "more than 4096 chunks" } },
    { "WAV cut off before its first sample",
      { "@/header-only.wav", "@/out.wav" },
      { "header-only.wav is damaged", "declares 1.00 s", "none that can be decoded" } },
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
    const auto run =
        render ({ "--preset", "Nope", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });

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

    // Each parameter with its range, unit and default, and where the renderer looks for the plug-in.
    for (const auto* word : { "--version", "--list-presets", "threshold_B", "gateRate_B", "-40 to 20 dBu",
                              "0.1 to 200 ms", "0.02 to 2 s", "/usr/lib/vst3", "/usr/local/lib/vst3", "~/.vst3" })
        EXPECT_TRUE (run.out.contains (word)) << word;
    const auto thresholdLine =
        run.out.fromFirstOccurrenceOf ("\n  threshold_A", false, false).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_TRUE (thresholdLine.contains ("-10")) << "the default: " << thresholdLine;

    // The gate opens at once whatever its rate; the rate is how fast it closes.
    const auto gateRateLine =
        run.out.fromFirstOccurrenceOf ("\n  gateRate_A", false, false).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_TRUE (gateRateLine.contains ("opens in 0.5 ms")) << gateRateLine;
    EXPECT_FALSE (gateRateLine.contains ("closes and opens")) << gateRateLine;
}

TEST_F (RenderToolTest, VersionAndPresetListAnswerWithoutRendering)
{
    const auto version = render ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_TRUE (version.out.trim().matchesWildcard ("velmar_render *.*.*", false)) << version.out;

    const auto list = render ({ "--list-presets" });
    ASSERT_EQ (list.exitCode, 0) << list.err;
    EXPECT_TRUE (list.out.contains ("Fixture Punch  (fixture.vtwn)")) << list.out;
    EXPECT_TRUE (list.out.contains ("broken.vtwn")) << list.out;
    EXPECT_TRUE (list.out.contains ("cannot be loaded")) << list.out;
    EXPECT_TRUE (list.out.contains (presetFolder().getFullPathName())) << list.out;
    EXPECT_EQ (listing().contains ("out.wav"), false);
}

// The renderer lists user presets in the plug-in's order (PresetList: natural order of the file
// names), not by their display names, under which these names would sort otherwise; the plug-in's
// own listing of the same files is checked in PresetManagerTest. A name with a line break keeps
// to its own line.
TEST_F (RenderToolTest, PresetListFollowsThePluginsOrder)
{
    writePreset (presetFolder(), "aaa", "Zed, listed by its own name", {});
    writePreset (presetFolder(), "Take 10", "Take 10", {});
    writePreset (presetFolder(), "bass", "bass", {});
    writePreset (presetFolder(), "Take 2", "Take 2", {});
    writePreset (presetFolder(), "two", "Two\nLines", {});

    const auto list = render ({ "--list-presets" });
    ASSERT_EQ (list.exitCode, 0) << list.err;

    juce::StringArray names;
    names.addLines (
        list.out.fromFirstOccurrenceOf ("User presets (", false, false).fromFirstOccurrenceOf ("\n", false, false));
    names.removeEmptyStrings();
    for (auto& name : names)
        name = name.trim().upToFirstOccurrenceOf ("  ", false, false);

    EXPECT_EQ (names,
               juce::StringArray ({ "Zed, listed by its own name", "bass", "broken", "Fixture Punch", "Take 2",
                                    "Take 10", "Two\\nLines" }));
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
    const auto run = render ({ "--set", "link=off", "--set", "threshold_A=-20", "--set", "attack_B=10", "--set",
                               "gateRate_A=0.25", "--set", "ratio_B=0.5", "--set", "hard_A=on",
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
        const auto run =
            render ({ "--preset", name, file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.out.contains ("threshold_A=-25.0 dBu")) << run.out;
        EXPECT_FALSE (run.out.contains ("power=")) << "power stays out of preset loads: " << run.out;
    }

    // Later --set values win over the preset.
    const auto run = render ({ "--preset", "Fixture Punch", "--set", "threshold_A=-5",
                               file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.out.contains ("threshold_A=-5.0 dBu")) << run.out;
}

//==============================================================================
// With the power off the plug-in passes audio through untouched, so a render must hand back
// every sample as it came in, in the input's own container and sample format; any difference
// is the renderer's. The extremes matter most: full scale both ways, and for 32-bit integers the
// low bits a float cannot hold.
const SampleLayout sampleLayouts[] = {
    { "8-bit WAV", false, 8, false },
    { "16-bit WAV", false, 16, false },
    { "24-bit WAV", false, 24, false },
    { "32-bit WAV", false, 32, false },
    { "32-bit float WAV", false, 32, true },
    { "8-bit AIFF", true, 8, false },
    { "16-bit AIFF", true, 16, false },
    { "24-bit AIFF", true, 24, false },
    { "32-bit AIFF", true, 32, false },
    { "32-bit float AIFF", true, 32, true },
    { "24-bit WAV from sox", false, 24, false, true },
    { "32-bit WAV from sox (nothing in it that the output drops)", false, 32, false, true },
    { "32-bit float WAV from sox", false, 32, true, true },
};

std::vector<juce::uint32> testWords (const SampleLayout& layout, int count, juce::Random& random)
{
    std::vector<juce::uint32> words;
    if (layout.isFloat)
    {
        // Denormals and negative zero too: the plug-in flushes the one and cannot tell the other.
        for (auto f : { 1.0f, -1.0f, 0.0f, -0.0f, 1.0e-30f, 1.0e-40f, -3.0e-42f, 1.5f, -0.999999f })
        {
            juce::uint32 w;
            std::memcpy (&w, &f, sizeof (w));
            words.push_back (w);
        }
        while ((int) words.size() < count)
        {
            const auto f = random.nextFloat() * 2.0f - 1.0f;
            juce::uint32 w;
            std::memcpy (&w, &f, sizeof (w));
            words.push_back (w);
        }
        return words;
    }

    const auto full = (juce::int64) 1 << (layout.bits - 1);
    for (auto code : { -full, full - 1, (juce::int64) 0, (juce::int64) 1, (juce::int64) -1, full / 2 + 1 })
        words.push_back ((juce::uint32) code);
    while ((int) words.size() < count)
        words.push_back ((juce::uint32) ((random.nextInt64() & (2 * full - 1)) - full));
    return words;
}

TEST_F (RenderToolTest, BypassedRenderIsBitIdenticalInEverySampleFormat)
{
    juce::Random random (15);
    for (const auto& layout : sampleLayouts)
    {
        SCOPED_TRACE (layout.name);
        const auto extension = juce::String (layout.aiff ? ".aiff" : ".wav");
        const auto in = file ("null-in" + extension), out = file ("null-out" + extension);
        writeRawAudio (in, layout, 2, testWords (layout, 2 * 6000, random));

        const auto run = render ({ "-q", "--set", "power=off", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.err.isEmpty()) << run.err;

        const auto before = decode (in), after = decode (out);
        ASSERT_EQ (before.channels, 2) << "the fixture did not read";
        EXPECT_EQ (after.format, before.format);
        EXPECT_EQ (after.bits, before.bits);
        EXPECT_EQ (after.isFloat, before.isFloat);
        ASSERT_EQ (after.samples.size(), before.samples.size());
        for (size_t c = 0; c < before.samples.size(); ++c)
        {
            const auto& a = before.samples[c];
            const auto& b = after.samples[c];
            ASSERT_EQ (b.size(), a.size());
            const auto firstDifference = std::mismatch (a.begin(), a.end(), b.begin());
            EXPECT_TRUE (firstDifference.first == a.end())
                << "channel " << c << " differs first at sample " << (firstDifference.first - a.begin()) << ": "
                << *firstDifference.first << " became " << *firstDifference.second;
        }
    }
}

//==============================================================================
// Settings the plug-in does not act on, or acts on differently from what the command line
// says, are named on stderr, with -q too, and never end up in the report on stdout.
struct IgnoredSetting
{
    const char* name;
    std::vector<const char*> args; // "@" stands for the test's folder
    const char* warning;
};

const IgnoredSetting ignoredSettings[] = {
    { "channel B set apart from A while linked",
      { "--set", "threshold_A=-20", "--set", "threshold_B=-30" },
      "threshold_B=-30 has no effect: Stereo Link is on" },
    { "channel B alone while linked moves A too",
      { "--set", "threshold_B=-30" },
      "threshold_B=-30 also sets threshold_A" },
    { "side-chain file without external keying", { "--sidechain", "@/sc48.wav" }, "sc48.wav is not used" },
    { "external keying without a side-chain file", { "--set", "scExternal=on" }, "no --sidechain file is given" },
    { "side-chain shorter than the input",
      { "--sidechain", "@/sc48.wav", "--set", "scExternal=on" },
      "sc48.wav (0.50 s) is shorter than the input (1.00 s)" },
    { "attack in RMS mode", { "--set", "peak_A=off", "--set", "attack_A=20" }, "attack_A=20 has no effect" },
    { "release in RMS mode",
      { "--set", "link=off", "--set", "peak_B=off", "--set", "release_B=1" },
      "release_B=1 has no effect" },
    { "clipping in an integer file",
      { "--set", "link=off", "--set", "threshold_A=20", "--set", "output_A=20" },
      "channel A peaks at" },
};

TEST_F (RenderToolTest, IgnoredSettingsAreNamedOnStderr)
{
    for (const auto& ignored : ignoredSettings)
    {
        SCOPED_TRACE (ignored.name);
        juce::StringArray args { "-q" };
        for (const auto* a : ignored.args)
            args.add (juce::String (a).replace ("@", dir.getFullPathName()));
        args.add (file ("in.wav").getFullPathName());
        args.add (file ("out.wav").getFullPathName());

        const auto run = render (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.out.isEmpty()) << run.out;
        EXPECT_TRUE (run.err.contains (ignored.warning)) << run.err;

        juce::StringArray lines;
        lines.addLines (run.err.trimEnd());
        for (const auto& line : lines)
            EXPECT_TRUE (line.startsWith ("velmar_render: warning: ")) << line;
    }
}

//==============================================================================
TEST_F (RenderToolTest, InterruptedRenderStopsAndLeavesTheOldOutput)
{
    // Minutes of silence, so that the render is still writing when the signal arrives.
    const int frames = 48000 * 60 * 4;
    {
        juce::MemoryOutputStream header;
        header.write ("RIFF", 4);
        header.writeInt (36 + frames * 4);
        header.write ("WAVEfmt ", 8);
        writeStereo16BitFormat (header);
        header.write ("data", 4);
        header.writeInt (frames * 4);
        juce::FileOutputStream out (file ("long.wav"));
        ASSERT_TRUE (out.openedOk());
        out.write (header.getData(), header.getDataSize());
        out.writeRepeatedByte (0, (size_t) frames * 4);
    }

    const auto isWriting = [this] { return ! dir.findChildFiles (juce::File::findFiles, false, ".out*").isEmpty(); };

    // SIGHUP is what closing the terminal sends.
    for (const auto& [signal, exitCode] :
         { std::pair { SIGINT, 130 }, std::pair { SIGTERM, 143 }, std::pair { SIGHUP, 129 } })
    {
        SCOPED_TRACE (strsignal (signal));
        file ("out.wav").replaceWithText ("an earlier render");
        const auto before = listing();

        RendererProcess renderer ({ "--plugin", bundle().getFullPathName(), "-q", file ("long.wav").getFullPathName(),
                                    file ("out.wav").getFullPathName() },
                                  dir);
        // The hidden temporary output appears once the audio starts to flow.
        for (int waited = 0; waited < 60000 && ! isWriting(); ++waited)
            juce::Thread::sleep (1);
        ASSERT_TRUE (isWriting()) << "the render never started writing";

        renderer.signal (signal);
        const auto run = renderer.wait();

        EXPECT_EQ (run.exitCode, exitCode) << run.err;
        EXPECT_TRUE (run.err.contains ("interrupted")) << run.err;
        EXPECT_EQ (file ("out.wav").loadFileAsString(), "an earlier render");
        EXPECT_EQ (listing(), before) << "a temporary file was left behind";
    }
}

//==============================================================================
// A user preset loads as the plug-in's own preset loader loads it, so that a render sounds like
// the DAW with the same preset.
TEST_F (RenderToolTest, UserPresetResetsWhatItDoesNotNameAsThePluginDoes)
{
    juce::XmlElement tree ("VelmarTwin");
    for (const auto& [id, value] : { std::pair { "release_A", "1" }, std::pair { "gate_B", "-40" } })
    {
        auto* p = tree.createNewChildElement ("PARAM");
        p->setAttribute ("id", id);
        p->setAttribute ("value", value);
    }
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (tree, blob);
    ASSERT_TRUE (file ("session.state").replaceWithData (blob.getData(), blob.getSize()));
    const auto state = file ("session.state").getFullPathName();

    const auto alone =
        render ({ "--state", state, file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (alone.exitCode, 0) << alone.err;
    if (! alone.out.contains ("release_A=1.00 s"))
        GTEST_SKIP() << "the plug-in does not restore this state: " << alone.out;

    // By its name and by its file name alike.
    for (const auto* preset : { "Fixture Punch", "fixture" })
    {
        SCOPED_TRACE (preset);
        const auto run = render ({ "--state", state, "--preset", preset, file ("in.wav").getFullPathName(),
                                   file ("out.wav").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.out.contains ("threshold_A=-25.0 dBu")) << run.out;
        EXPECT_FALSE (run.out.contains ("release_A")) << "back at its default: " << run.out;
        EXPECT_FALSE (run.out.contains ("gate_B")) << "back at its default: " << run.out;
    }
}

TEST_F (RenderToolTest, UserPresetValuesThePluginWouldClampAreNamed)
{
    writePreset (presetFolder(), "wild", "Wild", { { "threshold_A", "99" }, { "output_A", "3dB" }, { "link", "0" } });

    const auto run =
        render ({ "--preset", "Wild", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    // Loaded as the plug-in loads them: clamped, and read by their leading number.
    EXPECT_TRUE (run.out.contains ("threshold_A=20.0 dBu")) << run.out;
    EXPECT_TRUE (run.out.contains ("output_A=3.0 dB")) << run.out;
    EXPECT_TRUE (run.err.contains ("threshold_A=99 is outside -40 to 20 dBu; the plug-in clamps it to 20")) << run.err;
    EXPECT_TRUE (run.err.contains ("output_A=\"3dB\" is not a plain number; the plug-in reads it as 3")) << run.err;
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
    const auto run =
        render ({ "--preset", name, file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.out.contains ("preset \"" + name + "\"")) << run.out;

    const auto bad =
        render ({ "--preset", "Nope", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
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
        runs.push_back (
            render ({ "--demo", "--state", file (stateFile).getFullPathName(), file ("out.wav").getFullPathName() }));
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
//==============================================================================
// Every format pair a user meets: the output's extension picks its format, the input's bit
// depth stays where that format holds it. With the power off the plug-in passes the audio
// through, so a lossless output at least as deep as its input must hand back every code.
struct FormatCase
{
    const char* name;
    const char* inputName; // written by the framework's writer of that extension
    int inputBits; // 0 for Ogg Vorbis, which has none
    const char* outputName;
    const char* outputFormat;
    int outputBits;
    bool bitForBit;
    const char* warning; // on stderr; null for none
};

const FormatCase formatCases[] = {
    { "16-bit WAV to FLAC", "src.wav", 16, "dst.flac", "FLAC file", 16, true, nullptr },
    { "24-bit FLAC to WAV", "src.flac", 24, "dst.wav", "WAV file", 24, true, nullptr },
    { "24-bit FLAC to FLAC", "src.flac", 24, "dst.flac", "FLAC file", 24, true, nullptr },
    { "16-bit FLAC to AIFF", "src.flac", 16, "dst.aiff", "AIFF file", 16, true, nullptr },
    { "24-bit AIFF to FLAC", "src.aiff", 24, "dst.flac", "FLAC file", 24, true, nullptr },
    { "Ogg Vorbis to WAV as 24-bit", "src.ogg", 0, "dst.wav", "WAV file", 24, false, nullptr },
    { "Ogg Vorbis to FLAC as 24-bit", "src.ogg", 0, "dst.flac", "FLAC file", 24, false, nullptr },
    { "32-bit float WAV to FLAC loses bits and says so", "src.wav", 32, "dst.flac", "FLAC file", 24, false,
      "fewer bits than the input's 32-bit float" },
};

TEST_F (RenderToolTest, FormatRoundTripsKeepTheDepthTheOutputFormatHolds)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const auto& c : formatCases)
    {
        SCOPED_TRACE (c.name);
        const auto in = file (c.inputName), out = file (c.outputName);
        out.deleteFile();
        auto* format = formats.findFormatForFileExtension (in.getFileExtension());
        ASSERT_NE (format, nullptr);
        writeAudio (in, *format, 2, 44100.0, 0.6, c.inputBits == 0 ? 16 : c.inputBits);

        const auto run = render ({ "-q", "--set", "power=off", in.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        if (c.warning != nullptr)
            EXPECT_TRUE (run.err.contains (c.warning)) << run.err;
        else
            EXPECT_TRUE (run.err.isEmpty()) << run.err;

        const auto before = decode (in), after = decode (out);
        ASSERT_EQ (before.channels, 2) << "the fixture did not read";
        EXPECT_EQ (after.format, c.outputFormat);
        EXPECT_EQ (after.bits, c.outputBits);
        EXPECT_FALSE (after.isFloat);
        ASSERT_EQ (after.samples.size(), 2u);
        ASSERT_EQ (after.samples[0].size(), before.samples[0].size()) << "length changed";

        if (c.bitForBit)
        {
            EXPECT_TRUE (after.samples == before.samples) << "samples changed on the way through";
            continue;
        }

        // Otherwise within the output's last bit of the decoded input (floats for Ogg and float WAV).
        const auto tolerance = 1.5 / (double) (1 << (c.outputBits - 1));
        double worst = 0.0;
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < before.samples[ch].size(); ++i)
            {
                float original;
                std::memcpy (&original, &before.samples[ch][i], sizeof (float));
                const auto rendered = (double) after.samples[ch][i] / 2147483648.0;
                worst = juce::jmax (worst, std::abs (rendered - (double) original));
            }
        EXPECT_LE (worst, tolerance);
    }
}

//==============================================================================
TEST_F (RenderToolTest, BatchRendersTheGoodFilesAndListsTheDamagedOne)
{
    writeAudio (file ("second.flac"), flac, 1, 44100.0, 0.5, 24);
    const auto outDir = file ("rendered");
    ASSERT_TRUE (outDir.createDirectory());

    const auto run = render ({ "--jobs", "2", "--out-dir", outDir.getFullPathName(), file ("in.wav").getFullPathName(),
                               file ("damaged.wav").getFullPathName(), file ("second.flac").getFullPathName(),
                               file ("in.aiff").getFullPathName() });

    EXPECT_EQ (run.exitCode, 1) << run.err;
    for (const auto* name : { "in.wav", "second.flac", "in.aiff" })
    {
        SCOPED_TRACE (name);
        const auto info = inspect (outDir.getChildFile (name));
        EXPECT_EQ (info.length, inspect (file (name)).length) << "not rendered whole";
        EXPECT_EQ (info.format, inspect (file (name)).format);
        EXPECT_TRUE (run.out.contains (juce::String (name) + " -> " + outDir.getChildFile (name).getFullPathName()))
            << run.out;
    }

    // Only the three outputs: no trace of the damaged one, no temporary file left.
    EXPECT_EQ (outDir.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 3);
    EXPECT_EQ (outDir.findChildFiles (juce::File::findFiles, false, ".*").size(), 0);

    juce::StringArray outLines;
    outLines.addLines (run.out.trimEnd());
    EXPECT_EQ (outLines.size(), 3) << "one line per file rendered: " << run.out;

    // Named as it fails and again in the closing list.
    EXPECT_TRUE (run.err.contains ("velmar_render: damaged.wav: input")) << run.err;
    EXPECT_TRUE (run.err.contains ("1 of 4 files failed:\n  damaged.wav: ")) << run.err;
}

TEST_F (RenderToolTest, ParallelBatchWritesWhatOneAtATimeWrites)
{
    writeAudio (file ("second.flac"), flac, 2, 48000.0, 0.7, 24);
    const juce::StringArray inputs { file ("in.wav").getFullPathName(), file ("mono44.wav").getFullPathName(),
                                     file ("second.flac").getFullPathName(), file ("in.aiff").getFullPathName() };

    for (const auto* jobs : { "1", "2" })
    {
        const auto outDir = file (juce::String ("jobs") + jobs);
        ASSERT_TRUE (outDir.createDirectory());
        juce::StringArray args { "-q", "--set",     "threshold_A=-30",       "--set", "gate_A=-40", "--jobs",
                                 jobs, "--out-dir", outDir.getFullPathName() };
        args.addArray (inputs);
        const auto run = render (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;
    }

    for (const auto& input : inputs)
    {
        const auto name = juce::File (input).getFileName();
        SCOPED_TRACE (name);
        const auto one = bytesOf (file ("jobs1").getChildFile (name));
        EXPECT_GT (one.getSize(), 100u);
        EXPECT_TRUE (one == bytesOf (file ("jobs2").getChildFile (name))) << "differs with two at once";
    }
}

TEST_F (RenderToolTest, BatchWritesTheFormatAskedFor)
{
    const auto outDir = file ("as-flac");
    ASSERT_TRUE (outDir.createDirectory());
    const auto run = render ({ "-q", "--format", "flac", "--out-dir", outDir.getFullPathName(),
                               file ("in.wav").getFullPathName(), file ("in.aiff").getFullPathName() });

    // Both would be in.flac: refused before anything is written.
    EXPECT_NE (run.exitCode, 0);
    EXPECT_TRUE (run.err.contains ("would both be written to")) << run.err;
    EXPECT_EQ (outDir.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);

    const auto single = render (
        { "-q", "--format", "flac", "--out-dir", outDir.getFullPathName(), file ("in.aiff").getFullPathName() });
    ASSERT_EQ (single.exitCode, 0) << single.err;
    const auto info = inspect (outDir.getChildFile ("in.flac"));
    EXPECT_EQ (info.format, "FLAC file");
    EXPECT_EQ (info.bits, 24);
}

//==============================================================================
// The figures a script reads from --json are the ones the text table shows.
TEST_F (RenderToolTest, JsonReportCarriesTheTextReportsFigures)
{
    const juce::StringArray settings { "--set", "threshold_A=-30", "--set", "link=off", "--set", "gate_B=-35" };
    auto textArgs = settings;
    textArgs.addArray ({ file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    const auto text = render (textArgs);
    ASSERT_EQ (text.exitCode, 0) << text.err;

    auto jsonArgs = settings;
    jsonArgs.addArray ({ "--json", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    const auto json = render (jsonArgs);
    ASSERT_EQ (json.exitCode, 0) << json.err;

    // Standard output holds the document and nothing else.
    juce::var document;
    ASSERT_TRUE (juce::JSON::parse (json.out, document).wasOk()) << json.out;
    ASSERT_TRUE (json.out.trim().startsWithChar ('{') && json.out.trim().endsWithChar ('}'));

    const auto* files = document["files"].getArray();
    ASSERT_NE (files, nullptr);
    ASSERT_EQ (files->size(), 1);
    const auto& report = files->getReference (0);
    EXPECT_TRUE ((bool) report["ok"]);
    EXPECT_EQ (report["output"].toString(), file ("out.wav").getFullPathName());
    EXPECT_EQ ((int) report["channels"], 2);
    EXPECT_EQ (report["format"].toString(), "WAV");
    EXPECT_EQ (report["sampleFormat"].toString(), "16-bit integer");
    EXPECT_NEAR ((double) report["settings"]["parameters"]["threshold_A"], -30.0, 1.0e-4);
    EXPECT_FALSE ((bool) report["settings"]["parameters"]["link"]);
    EXPECT_TRUE ((bool) report["settings"]["parameters"]["power"]);
    EXPECT_TRUE (text.out.contains ("settings:   " + report["settings"]["summary"].toString()));
    EXPECT_EQ ((int) document["failed"], 0);

    // Each table row: channel, peak in, peak out, RMS in, RMS out, GR max, GR avg, gated.
    const auto* levels = report["levels"].getArray();
    ASSERT_NE (levels, nullptr);
    ASSERT_EQ (levels->size(), 2);
    const char* keys[] = { "peakIn", "peakOut", "rmsIn", "rmsOut", "gainReductionMax", "gainReductionAverage" };
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        const auto& channel = levels->getReference (c);
        const auto row =
            text.out.fromFirstOccurrenceOf (juce::String ("\n      ") + (c == 0 ? "A" : "B") + " ", false, false)
                .upToFirstOccurrenceOf ("\n", false, false);
        auto cells = juce::StringArray::fromTokens (row, " ", {});
        cells.removeEmptyStrings();
        ASSERT_EQ (cells.size(), 7) << row;
        EXPECT_EQ (channel["channel"].toString(), c == 0 ? "A" : "B");
        for (int k = 0; k < 6; ++k)
        {
            SCOPED_TRACE (keys[k]);
            if (cells[k] == "-" || cells[k] == "-inf")
                EXPECT_TRUE (channel[keys[k]].isVoid()) << cells[k];
            else
                EXPECT_NEAR ((double) channel[keys[k]], cells[k].getDoubleValue(), 0.051);
        }
        EXPECT_NEAR (100.0 * (double) channel["gatedShare"], cells[6].trimCharactersAtEnd ("%").getDoubleValue(),
                     0.051);
    }
}

//==============================================================================
TEST_F (RenderToolTest, PlotIsAPictureOfEveryChannel)
{
    juce::Image pictures[2];
    const char* inputs[] = { "in.wav", "mono44.wav" };
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (inputs[i]);
        const auto png = file (juce::String ("levels") + juce::String (i) + ".png");
        const auto run = render ({ "-q", "--set", "gate_A=-40", "--plot", png.getFullPathName(),
                                   file (inputs[i]).getFullPathName(), file ("out.wav").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        pictures[i] = juce::ImageFileFormat::loadFrom (png);
        ASSERT_TRUE (pictures[i].isValid()) << "not a readable PNG";
    }

    const auto& stereo = pictures[0];
    const auto& mono = pictures[1];
    EXPECT_EQ (stereo.getWidth(), 1200);
    EXPECT_EQ (mono.getWidth(), 1200);
    EXPECT_GT (stereo.getHeight(), mono.getHeight() + 200) << "one panel per channel";
    EXPECT_GT (mono.getHeight(), 300);

    // Drawn on, not a blank: a good share of the pixels differ from the ground in the corner, in
    // several colours (the levels, the reduction, the axes' text).
    const auto ground = stereo.getPixelAt (0, 0);
    int drawn = 0;
    std::set<juce::uint32> colours;
    for (int y = 0; y < stereo.getHeight(); y += 2)
        for (int x = 0; x < stereo.getWidth(); x += 2)
        {
            const auto pixel = stereo.getPixelAt (x, y);
            drawn += pixel != ground ? 1 : 0;
            colours.insert (pixel.getARGB());
        }
    EXPECT_GT (drawn, stereo.getWidth() * stereo.getHeight() / 4 / 3);
    EXPECT_GT (colours.size(), 20u);

    // The gate's legend and band in a colour of their own, apart from the output level's.
    EXPECT_EQ (colours.count (0xff9fbad6), 1u) << "the output level's colour";
    EXPECT_EQ (colours.count (0xffe0a030), 1u) << "the gate's colour";
}
//==============================================================================
// A file cut short renders the audio it holds, no more, and says so on stderr and in the JSON
// report; one with no audio left fails, in a batch as on its own.
struct CutShortCase
{
    const char* name;
    const char* whole; // written whole first, then cut
    int bits;
    int keepFrames; // of the audio chunk; 0: cut at half the file's bytes (FLAC, whose frames vary)
};

const CutShortCase cutShortCases[] = {
    { "16-bit WAV", "whole16.wav", 16, 4096 },
    { "24-bit AIFF", "whole24.aiff", 24, 3000 },
    { "FLAC", "whole.flac", 16, 0 },
};

TEST_F (RenderToolTest, FileCutShortRendersWhatIsThereAndSaysSo)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const auto& c : cutShortCases)
    {
        SCOPED_TRACE (c.name);
        const auto whole = file (c.whole);
        writeAudio (whole, *formats.findFormatForFileExtension (whole.getFileExtension()), 2, 48000.0, 6.0, c.bits);
        const auto cut = file (juce::String ("cut-") + c.whole), out = file (juce::String ("out-") + c.whole);
        const auto frameBytes = 2 * c.bits / 8;
        writeCutCopy (whole, cut,
                      c.keepFrames > 0 ? audioStartOf (whole) + (juce::int64) c.keepFrames * frameBytes + 1
                                       : whole.getSize() / 2);

        const auto run = render ({ "--json", "--set", "power=off", cut.getFullPathName(), out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto rendered = decode (out);
        ASSERT_EQ (rendered.channels, 2);
        const auto length = (juce::int64) rendered.samples[0].size();
        if (c.keepFrames > 0)
            EXPECT_EQ (length, c.keepFrames) << "padded, or cut further";
        EXPECT_GT (length, 0);
        EXPECT_LT (length, 6 * 48000);

        // What there is comes through untouched; nothing stands in for the rest.
        const auto original = decode (whole);
        EXPECT_TRUE (std::equal (rendered.samples[0].begin(), rendered.samples[0].end(), original.samples[0].begin()));

        // Both lengths, on stderr.
        const auto seconds = juce::String ((double) length / 48000.0, 3) + " s (" + juce::String (length) + " samples)";
        EXPECT_TRUE (run.err.contains ("warning: " + cut.getFileName() + " is cut short")) << run.err;
        EXPECT_TRUE (run.err.contains ("declares 6.000 s (288000 samples)")) << run.err;
        EXPECT_TRUE (run.err.contains ("only " + seconds)) << run.err;

        juce::var document;
        ASSERT_TRUE (juce::JSON::parse (run.out, document).wasOk()) << run.out;
        const auto& report = document["files"][0];
        EXPECT_TRUE ((bool) report["cutShort"]);
        EXPECT_NEAR ((double) report["declaredSeconds"], 6.0, 1.0e-9);
        EXPECT_NEAR ((double) report["seconds"], (double) length / 48000.0, 0.001);
    }

    // A whole file says it is whole.
    const auto run = render ({ "--json", file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    juce::var document;
    ASSERT_TRUE (juce::JSON::parse (run.out, document).wasOk()) << run.out;
    EXPECT_FALSE ((bool) document["files"][0]["cutShort"]);
    EXPECT_NEAR ((double) document["files"][0]["declaredSeconds"], 1.0, 1.0e-9);
}

TEST_F (RenderToolTest, BatchListsAFileWithNoAudioLeftAmongItsFailures)
{
    // The first bytes of a FLAC file: its header, and less than a whole frame.
    writeAudio (file ("long.flac"), flac, 2, 48000.0, 6.0, 16);
    writeCutCopy (file ("long.flac"), file ("stub.flac"), 200);
    const auto outDir = file ("rendered");
    ASSERT_TRUE (outDir.createDirectory());

    const auto run = render ({ "-q", "--out-dir", outDir.getFullPathName(), file ("in.wav").getFullPathName(),
                               file ("stub.flac").getFullPathName() });

    EXPECT_EQ (run.exitCode, 1) << run.err;
    EXPECT_TRUE (run.err.contains ("1 of 2 files failed:\n  stub.flac: ")) << run.err;
    EXPECT_TRUE (run.err.contains ("stub.flac is damaged")) << run.err;
    EXPECT_TRUE (outDir.getChildFile ("in.wav").existsAsFile());
    EXPECT_FALSE (outDir.getChildFile ("stub.flac").exists()) << "no silence written for it";
}

TEST_F (RenderToolTest, BatchWritesOggVorbisAs24BitWav)
{
    writeAudio (file ("take.ogg"), ogg, 2, 44100.0, 0.5, 16);
    const auto outDir = file ("rendered");
    ASSERT_TRUE (outDir.createDirectory());

    const auto run = render ({ "-q", "--out-dir", outDir.getFullPathName(), file ("take.ogg").getFullPathName(),
                               file ("in.aiff").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto info = inspect (outDir.getChildFile ("take.wav"));
    EXPECT_EQ (info.format, "WAV file");
    EXPECT_EQ (info.bits, 24);
    EXPECT_EQ (info.length, inspect (file ("take.ogg")).length);
    EXPECT_EQ (inspect (outDir.getChildFile ("in.aiff")).format, "AIFF file") << "others keep their format";
}

//==============================================================================
// --preset takes what a user has at hand: the name --list-presets shows, the file name with or
// without its extension, or the path to a preset file anywhere.
struct PresetNaming
{
    const char* name;
    const char* preset; // "@" stands for the test's folder
    const char* threshold; // as the report shows threshold_A
};

const PresetNaming presetNamings[] = {
    { "display name", "Display Name", "-22.0 dBu" },
    { "file name of a preset with another display name", "plain_file", "-22.0 dBu" },
    { "file name with its extension", "plain_file.vtwn", "-22.0 dBu" },
    { "non-ASCII file name with its extension", "Größe Ämbient.vtwn", "-18.0 dBu" },
    { "non-ASCII name", "Größe Ämbient", "-18.0 dBu" },
    { "path into the user folder", "@/config/Orrowell/Velmar Twin/Presets/plain_file.vtwn", "-22.0 dBu" },
    { "path to a file outside it", "@/shared/From A Colleague.vtwn", "-31.0 dBu" },
};

TEST_F (RenderToolTest, PresetIsFoundByNameFileNameOrPath)
{
    writePreset (presetFolder(), "plain_file", "Display Name", { { "threshold_A", "-22" } });
    const auto umlauts = juce::String::fromUTF8 ("Größe Ämbient");
    writePreset (presetFolder(), umlauts, umlauts, { { "threshold_A", "-18" } });
    writePreset (file ("shared"), "From A Colleague", "Colleague's", { { "threshold_A", "-31" } });

    for (const auto& naming : presetNamings)
    {
        SCOPED_TRACE (naming.name);
        const auto preset = juce::String::fromUTF8 (naming.preset).replace ("@", dir.getFullPathName());
        const auto run =
            render ({ "--preset", preset, file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_TRUE (run.out.contains (juce::String ("threshold_A=") + naming.threshold)) << run.out;
    }

    // A path to nothing says so.
    const auto missing = render ({ "--preset", file ("shared/nothing.vtwn").getFullPathName(),
                                   file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    EXPECT_EQ (missing.exitCode, 1);
    EXPECT_TRUE (missing.err.contains ("no preset file at " + file ("shared/nothing.vtwn").getFullPathName()))
        << missing.err;
}

//==============================================================================
// WAVE_FORMAT_IEEE_FLOAT wants an 18-byte format chunk ending in cbSize and a 'fact' chunk.
TEST_F (RenderToolTest, FloatWavIsWrittenWithTheHeaderReadersExpect)
{
    const SampleLayout layout { "32-bit float WAV", false, 32, true };
    juce::Random random (3);
    writeRawAudio (file ("float.wav"), layout, 2, testWords (layout, 2 * 1000, random));

    const auto run = render ({ "-q", file ("float.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto bytes = bytesOf (file ("out.wav"));
    const auto* data = static_cast<const char*> (bytes.getData());
    std::map<std::string, std::pair<size_t, juce::uint32>> chunks; // name: where its body starts, its length
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        const auto length = juce::ByteOrder::littleEndianInt (data + at + 4);
        chunks[std::string (data + at, 4)] = { at + 8, length };
        at += 8 + length + (length & 1);
    }

    ASSERT_EQ (chunks.count ("fmt "), 1u);
    const auto [format, formatLength] = chunks["fmt "];
    EXPECT_EQ (formatLength, 18u);
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (data + format), 3) << "WAVE_FORMAT_IEEE_FLOAT";
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (data + format + 16), 0) << "cbSize";

    ASSERT_EQ (chunks.count ("fact"), 1u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (data + chunks["fact"].first), 1000u);
    ASSERT_EQ (chunks.count ("data"), 1u);
    EXPECT_EQ (chunks["data"].second, 1000u * 8u);
    EXPECT_LT (chunks["fmt "].first, chunks["data"].first);
}

//==============================================================================
// The metadata warning names a loss, so it appears only when the input has something to lose.
TEST_F (RenderToolTest, MetadataWarningOnlyWhenTheInputHasSomeToDrop)
{
    // A broadcast description, which the FLAC output cannot carry.
    {
        const auto n = 4800;
        juce::AudioBuffer<float> buffer (2, n);
        buffer.clear();
        auto stream = file ("described.wav").createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            stream.get(), 48000.0, 2, 24,
            juce::WavAudioFormat::createBWAVMetadata ("a take", "tester", "ref", juce::Time::getCurrentTime(), 0, {}),
            0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        writer->writeFromAudioSampleBuffer (buffer, 0, n);
    }
    const auto described =
        render ({ "-q", file ("described.wav").getFullPathName(), file ("out.flac").getFullPathName() });
    ASSERT_EQ (described.exitCode, 0) << described.err;
    EXPECT_TRUE (described.err.contains ("without the input's metadata")) << described.err;

    // A file with a format chunk, a 'fact' chunk and its audio holds none (the bypass test's
    // "from sox" layouts check the same for every sample format, by an empty stderr).
    const SampleLayout layout { "32-bit WAV from sox", false, 32, false, true };
    juce::Random random (5);
    writeRawAudio (file ("sox32.wav"), layout, 2, testWords (layout, 2 * 1000, random));
    const auto plain = render ({ "-q", file ("sox32.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    ASSERT_EQ (plain.exitCode, 0) << plain.err;
    EXPECT_FALSE (plain.err.contains ("metadata")) << plain.err;
}
//==============================================================================
// With Stereo Link on, channel B set alone moves channel A with it, as turning B's knob on the
// panel does: straight away, and after a preset load too, whose values the link first takes in.
TEST_F (RenderToolTest, LinkedChannelBSettingMovesChannelAAfterALoadToo)
{
    for (const auto& start : { juce::StringArray(), juce::StringArray { "--preset", "Fixture Punch" } })
    {
        SCOPED_TRACE (start.joinIntoString (" "));
        auto args = start;
        args.addArray ({ "--json", "--set", "threshold_B=-30", file ("in.wav").getFullPathName(),
                         file ("out.wav").getFullPathName() });
        const auto run = render (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto parameters = juce::JSON::parse (run.out)["files"][0]["settings"]["parameters"];
        EXPECT_TRUE ((bool) parameters["link"]);
        EXPECT_NEAR ((double) parameters["threshold_B"], -30.0, 1.0e-3);
        EXPECT_NEAR ((double) parameters["threshold_A"], -30.0, 1.0e-3) << "channel A did not follow";
    }
}

//==============================================================================
// A sample that is NaN or infinite passes through the plug-in as it came, and the plug-in plays on
// after it as before; the report counts it and measures the levels without it, the picture marks
// it (and its drawing ends), and an integer output says what became of it.
struct NonFiniteCase
{
    const char* name;
    float value;
};

const NonFiniteCase nonFiniteCases[] = {
    { "NaN", std::numeric_limits<float>::quiet_NaN() },
    { "+Inf", std::numeric_limits<float>::infinity() },
    { "-Inf", -std::numeric_limits<float>::infinity() },
};

// A second of a 1 kHz sine at -6 dBFS in 32-bit float stereo, with channel A's sample `at`
// replaced by `value`.
void writeSineWith (const juce::File& target, float value, int at)
{
    std::vector<juce::uint32> words;
    for (int i = 0; i < 48000; ++i)
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto sample = channel == 0 && i == at
                ? value
                : 0.5f * std::sin (juce::MathConstants<float>::twoPi * (float) i / 48.0f);
            juce::uint32 word;
            std::memcpy (&word, &sample, sizeof (word));
            words.push_back (word);
        }
    writeRawAudio (target, { "32-bit float WAV", false, 32, true }, 2, words);
}

float floatAt (const DecodedAudio& audio, int channel, int i)
{
    float sample;
    std::memcpy (&sample, &audio.samples[(size_t) channel][(size_t) i], sizeof (sample));
    return sample;
}

double rmsDb (const DecodedAudio& audio, int channel, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) floatAt (audio, channel, i) * floatAt (audio, channel, i);
    return 10.0 * std::log10 (sum / (to - from));
}

TEST_F (RenderToolTest, NonFiniteSampleIsCountedMarkedAndLeavesThePluginWhole)
{
    constexpr int at = 24000;
    for (const auto& c : nonFiniteCases)
    {
        SCOPED_TRACE (c.name);
        writeSineWith (file ("odd.wav"), c.value, at);
        const auto png = file ("odd.png");

        const auto run = renderAtMost (60,
                                       { "--json", "--plot", png.getFullPathName(), file ("odd.wav").getFullPathName(),
                                         file ("out.wav").getFullPathName() });
        ASSERT_FALSE (run.hung) << "the render or its picture never ended";
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto json = juce::JSON::parse (run.out);
        const auto a = json["files"][0]["levels"][0];
        const auto b = json["files"][0]["levels"][1];
        EXPECT_EQ ((int) a["nonFiniteIn"], 1);
        EXPECT_EQ ((int) a["nonFiniteOut"], 1);
        EXPECT_EQ ((int) b["nonFiniteIn"], 0);
        // Measured over the finite samples: the sine's own levels, not silence.
        for (const auto& channel : { a, b })
        {
            EXPECT_NEAR ((double) channel["peakIn"], -6.02, 0.05);
            EXPECT_NEAR ((double) channel["rmsIn"], -9.03, 0.05);
            EXPECT_FALSE (channel["rmsOut"].isVoid()) << "the output's level reads as silence";
        }

        // That one sample is not finite in the output; every other is, and channel A sounds after
        // it as it did before it.
        const auto out = decode (file ("out.wav"));
        ASSERT_EQ (out.samples.size(), 2u);
        int nonFinite = 0;
        for (int i = 0; i < 48000; ++i)
            nonFinite += std::isfinite (floatAt (out, 0, i)) ? 0 : 1;
        EXPECT_EQ (nonFinite, 1);
        EXPECT_NEAR (rmsDb (out, 0, 38400, 48000), rmsDb (out, 0, 12000, 21600), 0.5);
        EXPECT_NEAR (rmsDb (out, 0, 38400, 48000), rmsDb (out, 1, 38400, 48000), 0.5);

        // The picture marks it, with a line through the channel's strips.
        const auto picture = juce::ImageFileFormat::loadFrom (png);
        ASSERT_TRUE (picture.isValid());
        int marked = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                marked += picture.getPixelAt (x, y).getARGB() == 0xffe04848 ? 1 : 0;
        EXPECT_GT (marked, 200) << "no mark where the sample is";

        // The text report says so, and a 24-bit output what became of the sample.
        const auto text = render ({ file ("odd.wav").getFullPathName(), file ("out.flac").getFullPathName() });
        ASSERT_EQ (text.exitCode, 0) << text.err;
        EXPECT_TRUE (text.out.contains (
            "channel A: 1 sample of the input and 1 sample of the output are not finite (NaN or infinity)"))
            << text.out;
        EXPECT_FALSE (text.out.contains ("channel B:")) << text.out;
        // (What the plug-in makes of an infinity, NaN or infinity, is its own affair.)
        EXPECT_TRUE (text.err.contains ("channel A: 1 sample of the output is not finite")) << text.err;
        EXPECT_TRUE (text.err.contains ("NaN written as 0") || text.err.contains ("infinite written as full scale"))
            << text.err;
    }
}

// A float file may hold samples far above full scale; the picture's level axis stays readable
// (a few labels, not one on top of another) and marks what lies above it.
TEST_F (RenderToolTest, PlotOfAHugeSampleKeepsAReadableAxis)
{
    writeSineWith (file ("loud.wav"), 1.0e30f, 24000);
    const auto png = file ("loud.png");
    const auto run = renderAtMost (60,
                                   { "-q", "--plot", png.getFullPathName(), file ("loud.wav").getFullPathName(),
                                     file ("out.wav").getFullPathName() });
    ASSERT_FALSE (run.hung) << "the picture's drawing never ended";
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto picture = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (picture.isValid());

    // The dB labels of channel A's level strip (rows 40 to 230) sit right-aligned against it,
    // clear of the rotated "dBFS" further left: with six labels most rows of that column are
    // empty, with the dozens an axis to +600 dB would carry hardly any.
    const auto ground = picture.getPixelAt (0, 0);
    int rowsWithText = 0;
    for (int y = 40; y < 230; ++y)
    {
        bool text = false;
        for (int x = 30; x < 58 && ! text; ++x)
            text = picture.getPixelAt (x, y) != ground;
        rowsWithText += text ? 1 : 0;
    }
    EXPECT_LT (rowsWithText, 100);
}

//==============================================================================
// RF64 keeps the sizes of a file over 4 GiB in its ds64 chunk: the renderer reads it as its own
// writer writes it. Made sparse, so that the test writes a few bytes, not gigabytes: a header, a
// 4.5 GiB audio chunk of (unwritten) silence whose 32-bit size reads 0xffffffff, and a chunk after
// it, past the 4 GiB line.
TEST_F (RenderToolTest, Rf64InputOver4GiBIsReadByItsDs64Sizes)
{
    const juce::int64 audioBytes = (juce::int64) 0x120000000; // 4.5 GiB, whole stereo 16-bit frames
    const auto rf64 = file ("long.rf64.wav");
    {
        juce::MemoryOutputStream header;
        header.write ("RF64", 4);
        header.writeInt (-1);
        header.write ("WAVEds64", 8);
        header.writeInt (28);
        const auto headerBytes = (juce::int64) (12 + 36 + 24 + 8);
        header.writeInt64 (headerBytes - 8 + audioBytes + 12); // the container
        header.writeInt64 (audioBytes); // the audio chunk
        header.writeInt64 (audioBytes / 4); // the frames
        header.writeInt (0); // no table
        header.write ("fmt ", 4);
        writeStereo16BitFormat (header);
        header.write ("data", 4);
        header.writeInt (-1);
        ASSERT_EQ ((juce::int64) header.getDataSize(), headerBytes);

        const char trailer[] = { 'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O' };
        const auto fd = open (rf64.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (fd, 0);
        EXPECT_EQ (pwrite (fd, header.getData(), header.getDataSize(), 0), (ssize_t) headerBytes);
        EXPECT_EQ (pwrite (fd, trailer, sizeof (trailer), headerBytes + audioBytes), (ssize_t) sizeof (trailer));
        close (fd);
    }

    // Accepted: the render starts writing (6.2 hours of audio, so it is stopped there).
    const auto isWriting = [this] { return ! dir.findChildFiles (juce::File::findFiles, false, ".out*").isEmpty(); };
    const auto before = listing();
    RendererProcess renderer (
        { "--plugin", bundle().getFullPathName(), "-q", rf64.getFullPathName(), file ("out.wav").getFullPathName() },
        dir);
    for (int waited = 0; waited < 60000 && ! isWriting(); ++waited)
        juce::Thread::sleep (1);
    renderer.signal (SIGTERM);
    const auto run = renderer.waitAtMost (60);

    EXPECT_FALSE (run.hung);
    EXPECT_FALSE (run.err.contains ("damaged")) << run.err;
    EXPECT_EQ (run.exitCode, 143) << run.err;
    EXPECT_TRUE (run.err.contains ("interrupted")) << run.err;
    EXPECT_EQ (listing(), before) << "a temporary file was left behind";
}

// A batch piped into `head`: once the pipe has no reader the batch stops as on Ctrl-C, removes
// what it was writing, and says so on stderr, rather than dying of SIGPIPE mid-file.
TEST_F (RenderToolTest, BatchIntoAClosedPipeStopsCleanly)
{
    const auto outDir = file ("rendered");
    ASSERT_TRUE (outDir.createDirectory());
    juce::StringArray args { "--plugin",  bundle().getFullPathName(), "--jobs", "2",
                             "--out-dir", outDir.getFullPathName() };
    for (int i = 0; i < 6; ++i)
    {
        const auto copy = file ("batch" + juce::String (i) + ".wav");
        ASSERT_TRUE (file ("in.wav").copyFileTo (copy));
        args.add (copy.getFullPathName());
    }

    RendererProcess renderer (args, dir, RendererProcess::Stdout::closedPipe);
    const auto run = renderer.waitAtMost (120);

    ASSERT_FALSE (run.hung);
    EXPECT_EQ (run.exitCode, 141) << run.err;
    EXPECT_TRUE (run.err.contains ("not started (interrupted)")) << "ended by the signal, not by itself: " << run.err;
    EXPECT_EQ (outDir.findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "a temporary file was left";
}

//==============================================================================
// File names come from outside: one that is not UTF-8 fails on its own in a batch, and control
// characters in a name reach the terminal escaped, never raw.
TEST_F (RenderToolTest, AwkwardFileNamesFailAloneOrShowEscaped)
{
    const auto outDir = file ("rendered");
    ASSERT_TRUE (outDir.createDirectory());
    const auto latin1 = dir.getFullPathName().toStdString() + "/caf\xe9.wav";
    ASSERT_TRUE (file ("in.wav").copyFileTo (file ("copy.wav")));
    ASSERT_EQ (std::rename (file ("copy.wav").getFullPathName().toRawUTF8(), latin1.c_str()), 0);

    const auto batch =
        RendererProcess (std::vector<std::string> { "--plugin", bundle().getFullPathName().toStdString(), "-q",
                                                    "--out-dir", outDir.getFullPathName().toStdString(),
                                                    file ("in.wav").getFullPathName().toStdString(), latin1,
                                                    file ("mono44.wav").getFullPathName().toStdString() },
                         dir)
            .wait();
    EXPECT_EQ (batch.exitCode, 1) << batch.err;
    EXPECT_TRUE (batch.err.contains ("1 of 3 files failed")) << batch.err;
    EXPECT_TRUE (batch.err.contains ("caf\\xe9.wav': the file name is not UTF-8 text")) << batch.err;
    EXPECT_TRUE (outDir.getChildFile ("in.wav").existsAsFile());
    EXPECT_TRUE (outDir.getChildFile ("mono44.wav").existsAsFile());

    // An escape sequence in a name, in the full report and in a batch's line.
    const auto escape = file ("red\x1b[31m\nname.wav");
    ASSERT_TRUE (file ("in.wav").copyFileTo (escape));
    for (const auto& args : { juce::StringArray { escape.getFullPathName(), file ("out.wav").getFullPathName() },
                              juce::StringArray { "--out-dir", outDir.getFullPathName(), escape.getFullPathName() } })
    {
        const auto run = render (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_FALSE (run.out.containsChar ('\x1b')) << run.out;
        EXPECT_TRUE (run.out.contains ("red\\x1b[31m\\nname.wav")) << run.out;
    }
}
} // namespace
