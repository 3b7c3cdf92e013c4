// A render through lv2file, the command-line LV2 host a user reaches for first: it finds the
// installed bundle by LV2_PATH, takes the settings as control-port values and cuts the file into
// blocks of its own. The output must be the VST3's for the same settings, bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

struct Lv2fileCase
{
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings; // port symbol, value: -p and --set alike
};

void PrintTo (const Lv2fileCase& c, std::ostream* os) { *os << c.name; }

class Lv2file : public ::testing::TestWithParam<Lv2fileCase>
{};

// lv2file clips its output at full scale unless told not to; the float files then hold every bit
// of both renders, which must be the same, the first milliseconds included.
TEST_P (Lv2file, RendersTheVst3sSoundFromControlPortValues)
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
    auto command = "LV2_PATH='" + lv2Path + "' lv2file --ignore-clipping -i '" + in + "' -o '" + out
        + "' -c 1:audio_in_1 -c 2:audio_in_2";
    for (const auto& [symbol, value] : GetParam().settings)
        command += " -p " + symbol + ":" + value;
    command += std::string (" ") + pluginUri + " > '" + scratch.path() + "/log' 2>&1";
    ASSERT_EQ (std::system (command.c_str()), 0) << command;

    const auto ours = readFloatWav (out);
    const auto vst3 = renderVst3 (input, { {}, GetParam().settings }).audio;
    ASSERT_EQ (ours.frames(), input.frames());
    ASSERT_EQ (vst3.frames(), input.frames());

    float moved = 0.0f;
    size_t firstApart = input.frames();
    for (size_t i = input.frames(); i-- > 0;)
    {
        moved = std::max (moved, std::abs (ours.left[i] - input.left[i]));
        if (ours.left[i] != vst3.left[i] || ours.right[i] != vst3.right[i])
            firstApart = i;
    }
    EXPECT_GT (moved, 0.1f) << "the settings left the sound as it was";
    EXPECT_EQ (firstApart, input.frames())
        << "apart from sample " << firstApart << ": " << ours.left[firstApart] << " " << ours.right[firstApart]
        << " against " << vst3.left[firstApart] << " " << vst3.right[firstApart];
}

// With the link on (the default), a setting on channel A is channel B's as well from the first
// sample, whichever format plays it.
INSTANTIATE_TEST_SUITE_P (Settings, Lv2file,
                          ::testing::Values (Lv2fileCase { "ThresholdAndRatioOnA",
                                                           { { "threshold_A", "-30" }, { "ratio_A", "0.8" } } },
                                             Lv2fileCase { "LinkedOutputOnA", { { "output_A", "6" } } }),
                          [] (const ::testing::TestParamInfo<Lv2fileCase>& c) { return std::string (c.param.name); });
} // namespace velmar::lv2test
