#pragma once

#include <optional>

namespace velmar::standalone
{
// What the Standalone application answers before the framework starts, which on Linux would
// need an X display even to print a line: --help and --version, and a missing or unreachable
// display, which the framework's window creation would otherwise meet with a crash. Returns the
// exit code when the program should end here, nothing when it should start normally.
std::optional<int> answerBeforeStart (int argc, char* argv[]);
} // namespace velmar::standalone
