// Every seed and every input a fuzzer ever broke the rules with, replayed through the same
// target code in the ordinary build, so a finding stays fixed without libFuzzer at hand.

#include <gtest/gtest.h>

#include "FuzzSupport.h"

namespace
{
juce::String replaying;

void recordFailure (const juce::String& what) { ADD_FAILURE() << replaying << ": " << what; }

void replay (const char* target, int (*entry) (const uint8_t*, size_t))
{
    const auto root = juce::File (VELMAR_FUZZ_DIR);
    velmar::fuzz::failureHandler() = recordFailure;

    int inputs = 0;
    for (const auto* kind : { "corpus", "regressions" })
        for (const auto& file :
             root.getChildFile (kind).getChildFile (target).findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock data;
            ASSERT_TRUE (file.loadFileAsData (data));
            replaying = juce::String (kind) + "/" + target + "/" + file.getFileName();
            entry (static_cast<const uint8_t*> (data.getData()), data.getSize());
            ++inputs;
        }
    EXPECT_GT (inputs, 0) << "no seeds for " << target;
}
} // namespace

#if VELMAR_REPLAY_PLUGIN
TEST (FuzzReplay, StateBlobs) { replay ("state", velmar::fuzz::restoreState); }
TEST (FuzzReplay, PresetFolders) { replay ("presets", velmar::fuzz::presetFolder); }
#endif

#if VELMAR_REPLAY_RENDER
TEST (FuzzReplay, RendererCommandLines) { replay ("render-args", velmar::fuzz::renderCommandLine); }
TEST (FuzzReplay, RendererInputFiles) { replay ("render-files", velmar::fuzz::renderInputFile); }
#endif
