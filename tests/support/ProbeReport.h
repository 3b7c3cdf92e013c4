// How the probes that load a built module outside the test framework report (the Windows one
// under Wine, the arm64 ones under qemu): a line per check, "ok" or "FAIL" with what was seen, and
// at the end the number of failures, which is also the exit status the build scripts read.
#pragma once

#include <cstdio>
#include <string>

namespace velmar::probe
{
inline int failures = 0;

inline void check (bool ok, const char* what, const std::string& seen)
{
    std::printf ("%s %s: %s\n", ok ? "ok  " : "FAIL", what, seen.c_str());
    failures += ok ? 0 : 1;
}

inline int finish()
{
    std::printf ("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
} // namespace velmar::probe
