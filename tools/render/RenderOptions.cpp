/*
 * Turns the command line into RenderOptions and builds the help text. readArguments copies every
 * argument after the program name and records by index which ones were not UTF-8. parseCommandLine
 * then walks those arguments, sorting them into switches, options with a value (joined by '=' or
 * taken from the next argument) and file names. Each value goes through storeOption, and the file
 * list is then checked against the mode chosen: a batch into --out-dir, the demo into one OUTPUT,
 * or one INPUT OUTPUT pair. Messages name the program through storedProgramName, which
 * setProgramName may replace.
 */
#include "RenderOptions.h"

#include "ParameterCatalogue.h"
#include "ShownText.h"
#include "Spelling.h"
#include "input/Utf8Input.h"

namespace velmar::render
{
namespace
{
// Names that take a value; an argument whose part before '=' is not here is rejected, and this
// list together with switches feeds the spelling suggestion.
const juce::StringArray optionsWithValue { "--sidechain", "--set",  "--preset", "--state", "--plugin",
                                           "--out-dir",   "--jobs", "--plot",   "--format" };
// Only used for suggestions: the switches themselves are matched one by one in parseCommandLine.
const juce::StringArray switches { "--help", "--quiet", "--demo", "--version", "--list-presets", "--json" };

// The most plug-in instances worth running at once; more only queue for the same cores.
constexpr int mostJobs = 64;

// A function-local static, so the default exists on first use and setProgramName can overwrite it
// in place.
juce::String& storedProgramName()
{
    static juce::String name ("velmar_render");
    return name;
}

// Word-wraps at spaces, with the indent counted in the width: "a bb ccc" with indent "  " and
// width 6 gives "\n  a bb\n  ccc\n".
juce::String wrapped (const juce::String& words, const juce::String& indent, int width)
{
    juce::String text, line;
    for (const auto& word : juce::StringArray::fromTokens (words, " ", {}))
    {
        // A word longer than the width is never split; it just gets a line of its own.
        if (line.isNotEmpty() && line.length() + 1 + word.length() > width)
        {
            text << "\n" << line;
            line.clear();
        }
        line << (line.isEmpty() ? indent : juce::String (" ")) << word;
    }
    // Each flushed line is preceded by a newline, so the result always starts with one; empty
    // words give "\n\n".
    return text + "\n" + line + "\n";
}

// Checks one option's value and stores it; the caller has already split off the value and matched
// the name against optionsWithValue.
juce::Result storeOption (const juce::String& name, const juce::String& value, RenderOptions& options)
{
    if (name == "--set")
    {
        // Rejects a value with no '=' and one with nothing before it, such as "=5"; an empty value
        // after '=' is left to checkSetting.
        if (! value.containsChar ('=') || value.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
            return juce::Result::fail ("--set takes ID=VALUE, for example --set threshold_A=-20; got '" + value + "'");

        // Splits at the first '=', so "x=a=b" names x with the value "a=b".
        const ParameterSetting setting { value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                         value.fromFirstOccurrenceOf ("=", false, false).trim() };
        juce::String plain;
        // The plain form checkSetting fills in is dropped here; at parse time only whether the
        // setting passes matters.
        if (auto checked = checkSetting (setting, plain); checked.failed())
            return checked;

        // Settings keep command-line order, the order in which the help text says they are
        // applied.
        options.settings.add (setting);
        return juce::Result::ok();
    }

    // Comes after --set so that --set keeps its own, more specific messages.
    if (value.trim().isEmpty())
        return juce::Result::fail (name + " needs a value");

    if (name == "--preset")
        options.preset = value;
    else if (name == "--jobs")
    {
        const auto trimmed = value.trim();
        // The four-digit limit keeps getIntValue within range; "9999" passes and is clamped to 64
        // below, while "0", "-2" and "4x" fail.
        if (! trimmed.containsOnly ("0123456789") || trimmed.length() > 4 || trimmed.getIntValue() < 1)
            return juce::Result::fail ("--jobs takes a whole number from 1 to " + juce::String (mostJobs) + "; got '"
                                       + value + "'");
        options.jobs = juce::jmin (mostJobs, trimmed.getIntValue());
    }
    else if (name == "--format")
    {
        // ".FLAC" becomes "flac", and "aif" is stored as "aiff".
        const auto format = value.trim().toLowerCase().trimCharactersAtStart (".");
        if (format == "wav" || format == "flac")
            options.outFormat = format;
        else if (format == "aif" || format == "aiff")
            options.outFormat = "aiff";
        else
            return juce::Result::fail ("--format takes wav, aiff or flac; got '" + value + "'");
    }
    else
    {
        // Resolved against the working directory at parse time; an absolute path is kept as given.
        // Any name not matched below is --plugin.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        if (name == "--sidechain")
            options.sidechain = file;
        else if (name == "--state")
            options.state = file;
        else if (name == "--out-dir")
            options.outDir = file;
        else if (name == "--plot")
            options.plot = file;
        else
            options.plugin = file;
    }

    return juce::Result::ok();
}
} // namespace

// Skips argv[0]; each index in notUtf8 is the argument's position in args, the same index
// parseCommandLine's loop uses.
void readArguments (int argc, const char* const* argv, juce::StringArray& args, juce::Array<int>& notUtf8)
{
    // A file name typed in a Latin-1 terminal is the usual way such bytes arrive.
    for (int i = 1; i < argc; ++i)
    {
        if (isWellFormedUtf8 (argv[i], std::strlen (argv[i])))
            args.add (juce::CharPointer_UTF8 (argv[i]));
        else
        {
            // Recorded before the add, so it is the index the new element gets.
            notUtf8.add (args.size());
            // Kept in a readable form so that errors can still name the argument.
            args.add (shownBytes (argv[i]));
        }
    }
}

// Used both here and for batch inputs whose names could not be decoded.
juce::String undecodableNameError (const juce::String& role, const juce::String& shownName)
{
    return role + " '" + shownName
        + "': the file name is not UTF-8 text, so the renderer cannot open it; rename it (convmv converts such names)";
}

// Fills options from args and fails with a one-line reason on the first problem; notUtf8 comes
// from readArguments.
juce::Result parseCommandLine (const juce::StringArray& args, RenderOptions& options, const juce::Array<int>& notUtf8)
{
    juce::StringArray files;
    juce::Array<bool> fileIsUndecodable;
    bool onlyFilesFollow = false;

    const auto notText = [] (const juce::String& shown) {
        return juce::Result::fail ("argument '" + shownLine (shown) + "' is not UTF-8 text");
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // After "--", and for anything not starting with '-' or a bare "-", the argument is a file
        // name; "-" itself is rejected further down.
        if (onlyFilesFollow || ! arg.startsWithChar ('-') || arg == "-")
        {
            files.add (arg);
            fileIsUndecodable.add (notUtf8.contains (i));
            continue;
        }

        // An undecodable option fails at once, while an undecodable file name is kept and judged
        // later by mode.
        if (notUtf8.contains (i))
            return notText (arg);

        if (arg == "--")
            onlyFilesFollow = true;
        else if (arg == "-h" || arg == "--help")
            options.showHelp = true;
        else if (arg == "-q" || arg == "--quiet")
            options.quiet = true;
        else if (arg == "--demo")
            options.demo = true;
        else if (arg == "--version")
            options.showVersion = true;
        else if (arg == "--list-presets")
            options.listPresets = true;
        else if (arg == "--json")
            options.json = true;
        else
        {
            // "--set=x=1" gives the name "--set"; the rest after the first '=' is the value.
            const auto name = arg.upToFirstOccurrenceOf ("=", false, false);
            if (! optionsWithValue.contains (name))
            {
                auto known = optionsWithValue;
                known.addArray (switches);
                return juce::Result::fail ("unknown option '" + arg + "'" + didYouMean (known, name) + " (see --help)");
            }

            juce::String value;
            // The next argument is taken even if it starts with '-', so "--plot --json" plots into
            // a file named "--json"; "--out-dir=" yields an empty value that storeOption rejects.
            if (arg.containsChar ('='))
                value = arg.fromFirstOccurrenceOf ("=", false, false);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return juce::Result::fail (name + " needs a value");

            // When the value came from the next argument, i now points at it; with '=' it is the
            // option's own index, already checked above.
            if (notUtf8.contains (i))
                return notText (value);

            if (auto stored = storeOption (name, value, options); stored.failed())
                return stored;
        }
    }

    // Help and version print and exit, so no file checks apply to them.
    if (options.showHelp || options.showVersion)
        return juce::Result::ok();

    if (options.listPresets)
        return files.isEmpty()
            ? juce::Result::ok()
            : juce::Result::fail ("--list-presets takes no files; it lists the presets and renders nothing");

    for (const auto& f : files)
        if (f.trim().isEmpty() || f == "-")
            return juce::Result::fail ("'" + f + "' is not a file name");

    const auto cwd = juce::File::getCurrentWorkingDirectory();

    // In batch mode each FILE is an input and DIR supplies the outputs.
    if (options.isBatch())
    {
        if (options.demo)
            return juce::Result::fail ("--demo renders into one OUTPUT; leave out --out-dir");
        if (files.isEmpty())
            return juce::Result::fail ("--out-dir needs the files to render after it (usage: " + programName()
                                       + " [options] --out-dir DIR FILE...)");
        if (! options.outDir.isDirectory())
            return juce::Result::fail (
                "--out-dir " + options.outDir.getFullPathName()
                + (options.outDir.exists() ? " is not a folder" : ": no such folder (create it first)"));
        for (int f = 0; f < files.size(); ++f)
        {
            // The key is the index this input is about to get in inputs; its entry there is an
            // empty File, so nothing is opened under a misread name and the job can fail with this
            // name.
            if (fileIsUndecodable[f])
                options.undecodableInputs[options.inputs.size()] = files[f];
            options.inputs.add (fileIsUndecodable[f] ? juce::File() : cwd.getChildFile (files[f]));
        }
        return juce::Result::ok();
    }

    // Outside a batch any undecodable name fails: the last file is the output and earlier ones are
    // inputs; with two files, f=0 reports "input" and f=1 "output".
    for (int f = 0; f < files.size(); ++f)
        if (fileIsUndecodable[f])
            return juce::Result::fail (undecodableNameError (f + 1 < files.size() ? "input" : "output", files[f]));

    // With a single OUTPUT the format comes from its extension, so --format here is an error
    // rather than silently ignored.
    if (options.outFormat.isNotEmpty())
        return juce::Result::fail (
            "--format names the outputs' format with --out-dir; for one OUTPUT its extension does");

    if (files.isEmpty())
        return juce::Result::fail ("no output file given (usage: " + programName()
                                   + " [options] INPUT OUTPUT, --demo OUTPUT, or --out-dir DIR FILE...)");
    // Past this point there are exactly one or two files.
    if (files.size() > 2)
        return juce::Result::fail ("too many files: " + files.joinIntoString (" ")
                                   + " (give INPUT OUTPUT, or --out-dir DIR FILE... to render several)");
    // The demo needs asking for by name: a lone file name is far more often an input whose output
    // was forgotten, and rendering the demo over it would destroy the user's audio.
    if (files.size() == 1 && ! options.demo)
        return juce::Result::fail ("only one file given: add --demo to render the built-in demo into '" + files[0]
                                   + "', or give INPUT OUTPUT");
    // With --demo only the output may be named.
    if (files.size() == 2 && options.demo)
        return juce::Result::fail ("--demo renders the built-in signal and takes only OUTPUT, not an INPUT file");

    // With one file (the demo) input stays empty and that file is the output.
    if (files.size() == 2)
        options.input = cwd.getChildFile (files[0]);
    options.output = cwd.getChildFile (files[files.size() - 1]);
    return juce::Result::ok();
}

juce::String programName() { return storedProgramName(); }

// Keeps the text after the last '/', so "./bin/velmar_render" gives "velmar_render"; a name ending
// in '/' or not UTF-8 leaves the default.
void setProgramName (const char* argv0)
{
    const auto name = juce::String (juce::CharPointer_UTF8 (argv0)).fromLastOccurrenceOf ("/", false, false);
    if (name.isNotEmpty() && isWellFormedUtf8 (argv0, std::strlen (argv0)))
        storedProgramName() = name;
}

// Each usage line repeats the current program name, and the generated parameter table is appended
// after the fixed text.
juce::String usageText()
{
    const auto name = programName();
    return "Usage: " + name
        + " [options] INPUT OUTPUT\n"
          "       "
        + name
        + " [options] --out-dir DIR FILE...\n"
          "       "
        + name
        + " [options] --demo OUTPUT\n"
          "       "
        + name
        + " --list-presets\n"
          "\n"
          "Renders INPUT (a mono or stereo WAV, AIFF, FLAC or Ogg Vorbis file) through the Velmar Twin VST3\n"
          "plug-in into OUTPUT, a WAV, AIFF or FLAC file by its extension, at the input's sample rate and\n"
          "bit depth where the format has it (FLAC holds 16 or 24 bits; Ogg Vorbis input is written as\n"
          "24-bit), and prints levels, gain reduction and gate activity per channel. Files keep every\n"
          "sample the plug-in passes through (with --set power=off the output is bit-identical).\n"
          "With --demo it renders a built-in demo: 8 s of drum-like hits over a noise floor, 48 kHz stereo,\n"
          "24-bit. With --out-dir it renders each FILE to DIR under the same name, several at once, with\n"
          "one line per file (Ogg Vorbis files become 24-bit <name>.wav); a file that fails does not\n"
          "stop the others, and the run ends with the list of failures and a non-zero exit. A file cut\n"
          "short renders the audio it holds, with a warning naming both lengths; one with no audio\n"
          "left fails.\n"
          "\n"
          "Options:\n"
          "  --set ID=VALUE     set a parameter in plain units (see below); repeatable\n"
          "  --preset NAME      start from a factory preset, or a user preset by its name, its file\n"
          "                     name (with or without .vtwn) or the path to its file\n"
          "  --state FILE       start from a saved plug-in state\n"
          "  --sidechain FILE   feed FILE (mono or stereo, INPUT's sample rate) to the side-chain\n"
          "                     input; the compressors listen to it with --set scExternal=on\n"
          "  --plugin PATH      the .vst3 bundle to load (default: the first of ~/.vst3,\n"
          "                     /usr/local/lib/vst3 and /usr/lib/vst3 that holds Velmar Twin.vst3,\n"
          "                     else the one in the build tree)\n"
          "  --demo             render the built-in demo instead of an INPUT file\n"
          "  --out-dir DIR      render every FILE into the existing folder DIR, as DIR/<its name>\n"
          "  --format FORMAT    with --out-dir: write wav, aiff or flac files, named <name>.<format>\n"
          "  --jobs N           with --out-dir: render N files at once (default: one per core)\n"
          "  --json             print the report as one JSON document on standard output\n"
          "  --plot PNG         draw input and output levels, gain reduction and gate activity over\n"
          "                     time into PNG; with --out-dir PNG is a folder for <name>.png per file\n"
          "  --list-presets     list the factory and user presets, then exit\n"
          "  -q, --quiet        print no report (warnings still go to standard error)\n"
          "  -h, --help         show this text\n"
          "  --version          show the version\n"
          "\n"
          "The state is restored first, then the preset, then each --set in order. A user preset sets\n"
          "every parameter it does not name to its default, as the plug-in does; power, scExternal and\n"
          "meterOut stay as they are. Settings the plug-in ignores (channel B's controls with link on,\n"
          "attack and release in RMS mode, an unused side-chain) are reported on standard error.\n"
          "Every output is written to a temporary file first: Ctrl-C stops a render and leaves no\n"
          "half-written file, and any existing OUTPUT as it was.\n"
          "\n"
          "Parameters (ID, range and unit, default, what it does; switches take on/off or 1/0):\n"
        + parameterTable();
}
} // namespace velmar::render
