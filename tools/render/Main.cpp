// velmar_render: processes audio files, or a built-in demo, through the Velmar Twin VST3
// plug-in, loaded through the framework's VST3 hosting as a DAW loads it.

#include "Interruption.h"
#include "RenderOptions.h"
#include "RenderRun.h"
#include "ShownText.h"

#include <iostream>

#include "ProductIdentity.h"

int main (int argc, char* argv[])
{
    if (argc > 0)
        velmar::render::setProgramName (argv[0]);

    velmar::render::RenderOptions options;
    juce::StringArray args;
    juce::Array<int> notUtf8;
    velmar::render::readArguments (argc, argv, args, notUtf8);
    const auto parsed = velmar::render::parseCommandLine (args, options, notUtf8);

    if (parsed.failed())
    {
        std::cerr << velmar::render::programName() << ": " << velmar::render::shownLine (parsed.getErrorMessage())
                  << std::endl;
        return 2;
    }

    if (options.showHelp)
    {
        std::cout << velmar::render::usageText();
        return 0;
    }

    if (options.showVersion)
    {
        std::cout << velmar::render::programName() << " " << velmar::identity::version << std::endl;
        return 0;
    }

    // The plug-in's timers and the host side's deferred updates need a running message loop,
    // exactly as in a DAW; no display is needed for any of it.
    juce::ScopedJuceInitialiser_GUI runtime;
    velmar::hosting::installLenientX11ErrorHandler();
    velmar::render::catchInterruptions();

    velmar::render::RenderRun run (std::move (options));
    juce::MessageManager::callAsync ([&run] { run.start(); });
    juce::MessageManager::getInstance()->runDispatchLoop();
    return run.getExitCode();
}
