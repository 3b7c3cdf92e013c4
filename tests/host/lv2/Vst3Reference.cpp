/*
 * Gives the LV2 tests their VST3 reference: stereo audio goes to and from 32-bit float WAV files,
 * and a separate renderer binary runs in a child process on those files. renderVst3 creates a
 * ScratchFolder and writes the input, plus any side-chain, at 48000 Hz. It then builds the
 * renderer's arguments, waits for the process, and returns the output file together with the
 * parameter values from its JSON report. A ScratchFolder deletes its folder when destroyed, so
 * every file in it must be read before it goes out of scope.
 */
#include "Vst3Reference.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

namespace velmar::lv2test
{
namespace
{
std::string readText (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// exitCode stays -1 only on a Finished that runRenderer never filled in; out and err hold the
// child's whole stdout and stderr text.
struct Finished
{
    int exitCode = -1;
    std::string out, err;
};

// The renderer with stdout and stderr kept apart, the environment (a private home) inherited.
Finished runRenderer (const std::vector<std::string>& args, const std::string& folder)
{
    // VELMAR_VST3_BUNDLE in the environment points at an installed copy, as for the other host tests.
    const auto* bundle = std::getenv ("VELMAR_VST3_BUNDLE");
    // argv points into these strings, so storage must outlive the spawn. posix_spawn does not
    // search PATH, which means the first entry must be a usable path to the binary.
    std::vector<std::string> storage { VELMAR_RENDER_BINARY, "--plugin",
                                       bundle != nullptr ? bundle : VELMAR_VST3_BUNDLE };
    storage.insert (storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    // posix_spawn needs argv to end with a null pointer.
    argv.push_back (nullptr);

    const auto outPath = folder + "/renderer.out", errPath = folder + "/renderer.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Both streams go to files in the scratch folder rather than pipes, so the parent can block in
    // waitpid without draining anything.
    posix_spawn_file_actions_addopen (&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const auto spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
        throw std::runtime_error (std::string ("cannot start ") + VELMAR_RENDER_BINARY);

    Finished finished;
    int status = 0;
    waitpid (pid, &status, 0);
    // A normal exit yields its status; a death by signal yields 128 plus the signal number, so
    // SIGSEGV (11) is reported as 139.
    finished.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    finished.out = readText (outPath);
    finished.err = readText (errPath);
    return finished;
}

// The "parameters" object of the renderer's JSON report: flat, numbers and booleans only.
std::map<std::string, double> parametersOf (const std::string& json)
{
    std::map<std::string, double> values;
    const auto start = json.find ("\"parameters\"");
    if (start == std::string::npos)
        return values;
    // Only the first closing brace after the opening one is taken, so this works only while the
    // object stays flat, as the comment above says. The body keeps the leading brace, which the
    // regex skips.
    const auto open = json.find ('{', start), close = json.find ('}', open);
    const auto body = json.substr (open, close - open);
    // Keys may hold only letters and underscores. "ratio_A": 0.8 gives values["ratio_A"] = 0.8,
    // and "link": true gives 1.0.
    static const std::regex entry (R"re("([A-Za-z_]+)"\s*:\s*(true|false|[-+0-9.eE]+))re");
    for (std::sregex_iterator it (body.begin(), body.end(), entry), end; it != end; ++it)
    {
        const auto value = (*it)[2].str();
        values[(*it)[1].str()] = value == "true" ? 1.0 : value == "false" ? 0.0 : std::strtod (value.c_str(), nullptr);
    }
    return values;
}

// These write the value in host byte order, so the little-endian layout WAV requires holds only on
// a little-endian host.
void put16 (std::ostream& out, uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); }
void put32 (std::ostream& out, uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); }

uint16_t get16 (const std::string& s, size_t at)
{
    uint16_t v;
    std::memcpy (&v, s.data() + at, 2);
    return v;
}

uint32_t get32 (const std::string& s, size_t at)
{
    uint32_t v;
    std::memcpy (&v, s.data() + at, 4);
    return v;
}
} // namespace

ScratchFolder::ScratchFolder()
{
    // mkdtemp replaces the XXXXXX in place, which is why a writable buffer is passed.
    auto pattern = (std::filesystem::temp_directory_path() / "velmar-lv2-XXXXXX").string();
    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("no temporary folder");
    folder = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all (folder, ignored);
}

// IEEE float with the 18-byte format chunk and the 'fact' chunk that format asks for.
void writeFloatWav (const std::string& path, const Stereo& audio, int sampleRate)
{
    const auto frames = (uint32_t) audio.frames();
    // Two channels of 4 bytes give 8 bytes a frame, so 96000 frames take 768000 bytes.
    const uint32_t dataBytes = frames * 8;
    std::ofstream out (path, std::ios::binary);
    out.write ("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: "WAVE", the fmt chunk (8 + 18), the
    // fact chunk (8 + 4) and the data chunk. For 96000 frames that is 4 + 26 + 12 + 768008 =
    // 768050.
    put32 (out, 4 + (8 + 18) + (8 + 4) + (8 + dataBytes));
    out.write ("WAVEfmt ", 8);
    put32 (out, 18);
    // Format tag 3 is IEEE float. The fields then give 2 channels, byte rate = rate × 8, block
    // align 8, 32 bits, and an extension size of 0.
    put16 (out, 3);
    put16 (out, 2);
    put32 (out, (uint32_t) sampleRate);
    put32 (out, (uint32_t) sampleRate * 8);
    put16 (out, 8);
    put16 (out, 32);
    put16 (out, 0);
    out.write ("fact", 4);
    put32 (out, 4);
    put32 (out, frames);
    out.write ("data", 4);
    put32 (out, dataBytes);
    for (uint32_t i = 0; i < frames; ++i)
    {
        out.write (reinterpret_cast<const char*> (&audio.left[i]), 4);
        out.write (reinterpret_cast<const char*> (&audio.right[i]), 4);
    }
    if (! out)
        throw std::runtime_error ("cannot write " + path);
}

Stereo readFloatWav (const std::string& path)
{
    const auto bytes = readText (path);
    if (bytes.size() < 12 || bytes.compare (0, 4, "RIFF") != 0 || bytes.compare (8, 4, "WAVE") != 0)
        throw std::runtime_error (path + " is no WAV file");
    uint16_t channels = 0, format = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto id = bytes.substr (at, 4);
        const auto size = get32 (bytes, at + 4);
        if (id == "fmt ")
        {
            format = get16 (bytes, at + 8);
            channels = get16 (bytes, at + 10);
            // The bit depth sits 14 bytes into the chunk body, after the 8-byte chunk header.
            bits = get16 (bytes, at + 22);
            if (format == 0xfffe) // extensible: the sub-format's first two bytes are the tag
                format = get16 (bytes, at + 8 + 24);
        }
        else if (id == "data")
        {
            // The fmt chunk must come before data; if it does not, format is still 0 and the read
            // fails.
            if (format != 3 || bits != 32 || channels < 1 || channels > 2)
                throw std::runtime_error (path + " does not hold 32-bit float samples");
            // The declared size is clamped to the bytes actually present, so a truncated file
            // yields fewer frames rather than a read past the end. For example, 768000 stereo
            // bytes give 96000 frames.
            const auto frames = std::min<size_t> (size, bytes.size() - at - 8) / (4u * channels);
            Stereo audio { std::vector<float> (frames), std::vector<float> (frames) };
            for (size_t i = 0; i < frames; ++i)
            {
                std::memcpy (&audio.left[i], bytes.data() + at + 8 + i * 4 * channels, 4);
                // For mono, channels − 1 is 0, so right gets a copy of the left sample; for stereo
                // it reads the second sample of the frame.
                std::memcpy (&audio.right[i], bytes.data() + at + 8 + (i * channels + channels - 1) * 4, 4);
            }
            return audio;
        }
        // Chunks of odd size carry one pad byte, which the skip includes.
        at += 8 + size + (size & 1);
    }
    throw std::runtime_error (path + " has no audio");
}

Vst3Render renderVst3 (const Stereo& input, const Vst3Settings& settings, const Stereo* sidechain)
{
    ScratchFolder scratch;
    const auto in = scratch.path() + "/in.wav", out = scratch.path() + "/out.wav", key = scratch.path() + "/key.wav";
    writeFloatWav (in, input, 48000);

    std::vector<std::string> args { "--json" };
    if (! settings.preset.empty())
        args.insert (args.end(), { "--preset", settings.preset });
    for (const auto& [id, value] : settings.values)
        args.insert (args.end(), { "--set", id + "=" + value });
    if (sidechain != nullptr)
    {
        writeFloatWav (key, *sidechain, 48000);
        args.insert (args.end(), { "--sidechain", key });
    }
    // Input and output come last, as positional arguments after every option.
    args.insert (args.end(), { in, out });

    const auto run = runRenderer (args, scratch.path());
    if (run.exitCode != 0)
        throw std::runtime_error ("the renderer failed (" + std::to_string (run.exitCode) + "): " + run.err);
    // stdout carries the JSON report; stderr is used only in the failure message.
    return { readFloatWav (out), parametersOf (run.out) };
}

std::vector<std::string> vst3FactoryPresetNames()
{
    ScratchFolder scratch;
    const auto run = runRenderer ({ "--list-presets" }, scratch.path());
    if (run.exitCode != 0)
        throw std::runtime_error ("the renderer failed: " + run.err);

    // "Factory presets:" and then one indented name a line, up to the user presets' heading.
    std::vector<std::string> names;
    std::istringstream lines (run.out);
    bool inFactory = false;
    for (std::string line; std::getline (lines, line);)
    {
        // rfind at position 0 tests whether the line starts with the heading. Any other unindented
        // or empty line ends the factory section.
        if (line.rfind ("Factory presets", 0) == 0)
            inFactory = true;
        else if (line.empty() || line[0] != ' ')
            inFactory = false;
        else if (inFactory)
            names.push_back (line.substr (line.find_first_not_of (' ')));
    }
    return names;
}
} // namespace velmar::lv2test
