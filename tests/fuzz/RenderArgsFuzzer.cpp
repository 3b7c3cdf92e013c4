// The renderer's command line, as a shell or a script might hand it over: arguments in any
// order and any spelling. Parsing must never crash, and whatever it accepts must be a complete
// job: an output file (or a batch's folder and files), an input unless the demo was asked for,
// settings the catalogue accepts.
//
// Input: the arguments, separated by NUL bytes.

#include "FuzzSupport.h"
#include "ParameterCatalogue.h"
#include "RenderOptions.h"

namespace velmar::fuzz
{
int renderCommandLine (const uint8_t* data, size_t size)
{
    // Read exactly as main() reads argv: NUL-terminated bytes, whatever their encoding.
    auto parts = splitAtNul (data, size);
    std::vector<const char*> argv { "velmar_render" };
    for (auto& part : parts)
    {
        part.append ("", 1);
        argv.push_back (static_cast<const char*> (part.getData()));
    }

    juce::StringArray args;
    juce::Array<int> notUtf8;
    render::RenderOptions options;
    render::readArguments ((int) argv.size(), argv.data(), args, notUtf8);
    const auto result = render::parseCommandLine (args, options, notUtf8);
    if (result.failed())
    {
        if (result.getErrorMessage().isEmpty())
            fail ("a refusal without a reason");
        return 0;
    }

    // These answer without rendering anything.
    if (options.showHelp || options.showVersion || options.listPresets)
        return 0;

    // A batch writes into its folder, each file under its own name.
    if (! options.isBatch() && options.output == juce::File())
        fail ("accepted without an output file");
    if (options.isBatch() && options.inputs.isEmpty())
        fail ("accepted a batch without files");
    if (options.rendersDemo() != options.demo)
        fail ("accepted with an input file and --demo, or with neither");

    // A batch's file is either a name the renderer can open or one it will fail, saying why.
    for (int i = 0; i < options.inputs.size(); ++i)
        if ((options.inputs[i] == juce::File()) != (options.undecodableInputs.count (i) > 0))
            fail ("a batch file with neither a usable name nor a reason");

    for (const auto& setting : options.settings)
    {
        juce::String plain;
        if (render::checkSetting (setting, plain).failed())
            fail ("accepted --set " + setting.id + "=" + setting.value + ", which the catalogue refuses");
    }
    return 0;
}
} // namespace velmar::fuzz

#if VELMAR_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return velmar::fuzz::renderCommandLine (data, size);
}
#endif
