#pragma once

#include <juce_core/juce_core.h>

namespace velmar
{
// The per-user configuration folder that user data lives below: on Linux $XDG_CONFIG_HOME when it
// holds an absolute path, else ~/.config; elsewhere the framework's per-user application-data
// folder (the roaming %APPDATA% on Windows).
juce::File userConfigurationFolder();
} // namespace velmar
