#pragma once

#include <juce_core/juce_core.h>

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

// The arguments after the program name as strings; fails for one that is not UTF-8, which the
// framework's strings would read (and copy) past its end.
juce::Result readArguments (int argc, const char* const* argv, juce::StringArray& args);

// Fills `options` from the arguments after the program name; fails with a one-line reason.
juce::Result parseCommandLine (const juce::StringArray& args, RenderOptions& options);

// The name the program was started as ("velmar-render" when installed), for messages and help.
juce::String programName();
void setProgramName (const char* argv0);

juce::String usageText();
} // namespace velmar::render
