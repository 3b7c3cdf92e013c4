#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace velmar::render
{
// One `--set ID=VALUE`, still as typed; the parameter catalogue checks it.
struct ParameterSetting
{
    juce::String id, value;
};

// What the command line asks for. Paths are absolute, resolved against the working folder.
struct RenderOptions
{
    juce::File input; // none: render the built-in demo (or a batch, with outDir)
    juce::File output;
    juce::Array<juce::File> inputs; // with outDir: every file to render
    // With outDir: a file whose name is not UTF-8, by its place in `inputs` (which holds no file
    // there), as typed with those bytes escaped. It fails on its own; the others render.
    std::map<int, juce::String> undecodableInputs;
    juce::File outDir; // none: one INPUT to one OUTPUT
    juce::String outFormat; // with outDir: "wav", "aiff" or "flac"; empty keeps each name
    int jobs = 0; // plug-in instances at once; 0: one per core
    juce::File plot; // none: no picture; with outDir a folder for one per file
    bool json = false; // the report as JSON on stdout
    juce::File sidechain; // none: side-chain bus disabled
    juce::File state; // none: no saved state to restore
    juce::File plugin; // none: the installed bundle, else the built one
    juce::String preset; // empty: no preset
    juce::Array<ParameterSetting> settings;
    bool demo = false; // asked for by name, so a lone file name is never overwritten
    bool quiet = false;
    bool showHelp = false;
    bool showVersion = false;
    bool listPresets = false; // print the presets the plug-in offers instead of rendering

    bool isBatch() const { return outDir != juce::File(); }
    bool rendersDemo() const { return ! isBatch() && input == juce::File(); }
};

// The arguments after the program name as strings. One that is not UTF-8 (which the framework's
// strings would read, and copy, past its end) arrives with those bytes escaped, "caf\xe9.wav",
// and its index in `args` goes into `notUtf8`.
void readArguments (int argc, const char* const* argv, juce::StringArray& args, juce::Array<int>& notUtf8);

// Fills `options` from the arguments after the program name; fails with a one-line reason. An
// argument listed in `notUtf8` is refused, naming it, except as a file of a batch, which then
// fails on its own.
juce::Result parseCommandLine (const juce::StringArray& args, RenderOptions& options,
                               const juce::Array<int>& notUtf8 = {});

// Why a file whose name is not UTF-8 cannot be rendered, naming it as typed.
juce::String undecodableNameError (const juce::String& role, const juce::String& shownName);

// The name the program was started as ("velmar-render" when installed), for messages and help.
juce::String programName();
void setProgramName (const char* argv0);

juce::String usageText();
} // namespace velmar::render
