#include "presets/UserFolder.h"

#include <cstdlib>

namespace velmar
{
juce::File userConfigurationFolder()
{
#if JUCE_LINUX || JUCE_BSD
    // The framework looks XDG_CONFIG_HOME up in ~/.config/user-dirs.dirs, where it never appears,
    // instead of in the environment. The XDG base directory rules want the variable itself, and a
    // relative or empty value is to be ignored.
    if (const char* configHome = std::getenv ("XDG_CONFIG_HOME"))
    {
        const auto path = juce::String::fromUTF8 (configHome);
        if (path.startsWithChar ('/'))
            return juce::File (path);
    }
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
#else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#endif
}
} // namespace velmar
