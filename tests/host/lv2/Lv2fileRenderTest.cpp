// A render through lv2file, the command-line LV2 host a user reaches for first: it finds the
// installed bundle by LV2_PATH, takes the settings as control-port values and cuts the file into
// blocks of its own. The output must be the VST3's for the same settings, to 1e-6.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LilvHost.h"
#include "Vst3Reference.h"

namespace velmar::lv2test
{
namespace
{
// Two seconds of a tone that steps between loud and quiet, each channel its own pitch.
Stereo steppedTones()
{
    Stereo audio;
    for (int i = 0; i < 96000; ++i)
    {
        const auto level = (i / 12000) % 2 == 0 ? 0.8f : 0.05f;
        audio.left.push_back (level * std::sin (2.0f * 3.14159265f * 220.0f * (float) i / 48000.0f));
        audio.right.push_back (level * std::sin (2.0f * 3.14159265f * 330.0f * (float) i / 48000.0f));
    }
    return audio;
}
} // namespace

TEST (Lv2file, RendersTheVst3sSoundFromControlPortValues)
{
    ASSERT_EQ (std::system ("command -v lv2file > /dev/null"), 0)
        << "lv2file is not installed (scripts/setup.sh test installs it)";

    ScratchFolder scratch;
    const auto in = scratch.path() + "/in.wav", out = scratch.path() + "/out.wav";
    const auto input = steppedTones();
    writeFloatWav (in, input, 48000);

    // lv2file wants every audio input connected: the file's two channels go to the main pair and
    // the side-chain is left to it.
    const auto lv2Path = std::filesystem::path (bundleFolder()).parent_path().string();
    const auto command = "LV2_PATH='" + lv2Path + "' lv2file -i '" + in + "' -o '" + out
        + "' -c 1:audio_in_1 -c 2:audio_in_2 -p threshold_A:-30 -p ratio_A:0.8 " + pluginUri + " > '" + scratch.path()
        + "/log' 2>&1";
    ASSERT_EQ (std::system (command.c_str()), 0) << command;

    const auto ours = readFloatWav (out);
    const auto vst3 = renderVst3 (input, { {}, { { "threshold_A", "-30" }, { "ratio_A", "0.8" } } }).audio;
    ASSERT_EQ (ours.frames(), input.frames());
    ASSERT_EQ (vst3.frames(), input.frames());

    float moved = 0.0f, apart = 0.0f;
    for (size_t i = 0; i < input.frames(); ++i)
    {
        moved = std::max (moved, std::abs (ours.left[i] - input.left[i]));
        apart = std::max ({ apart, std::abs (ours.left[i] - vst3.left[i]), std::abs (ours.right[i] - vst3.right[i]) });
    }
    EXPECT_GT (moved, 0.1f) << "the settings left the sound as it was";
    EXPECT_LE (apart, 1e-6f);
}
} // namespace velmar::lv2test
