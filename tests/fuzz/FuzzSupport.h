#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// libFuzzer's entry point, defined by each target in the libFuzzer build only.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace velmar::fuzz
{
// What a target does when an input breaks one of its rules. Under libFuzzer it aborts, so the
// input is kept as a crash artefact; the replay tests swap in a test failure instead.
using FailureHandler = void (*) (const juce::String& what);

inline FailureHandler& failureHandler()
{
    static FailureHandler handler = [] (const juce::String& what) {
        std::fprintf (stderr, "fuzz rule broken: %s\n", what.toRawUTF8());
        std::abort();
    };
    return handler;
}

inline void fail (const juce::String& what) { failureHandler() (what); }

// Inputs that carry several strings or files separate them with NUL bytes, which no argument
// and no XML text can contain, so seeds stay readable.
inline std::vector<juce::MemoryBlock> splitAtNul (const uint8_t* data, size_t size)
{
    // Each part is copied whole: byte by byte, a megabyte-sized input took minutes under ASan.
    std::vector<juce::MemoryBlock> parts;
    const auto* end = data + size;
    for (const auto* start = data;; ++start)
    {
        const auto* nul = std::find (start, end, uint8_t (0));
        parts.emplace_back (start, (size_t) (nul - start));
        if (nul == end)
            return parts;
        start = nul;
    }
}

// A folder of its own below the system's temporary folder, removed again at exit.
class ScratchFolder
{
public:
    explicit ScratchFolder (const juce::String& prefix)
        : folder (
            juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File folder;
};

// The entry points, one per input the plug-in or the renderer reads; each returns 0.
int restoreState (const uint8_t* data, size_t size);
int presetFolder (const uint8_t* data, size_t size);
int renderCommandLine (const uint8_t* data, size_t size);
int renderInputFile (const uint8_t* data, size_t size);
} // namespace velmar::fuzz
