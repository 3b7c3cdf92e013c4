// Stored output: a few factory presets in mono, stereo, and stereo keyed by a stereo side-chain,
// 128 samples of each after half a second of drum-like programme, compared at 1e-5 of full scale.
// The other tests say what the engine must do; these say that it still does exactly what it did,
// so an optimisation that changes the sound fails here even where it stays within every rule.
//
// After a deliberate change of the sound, print fresh values and replace the stored ones:
//
//   VELMAR_PRINT_GOLDEN=1 build/tests/velmar_dsp_tests --gtest_filter='*GoldenOutput*' \
//       | grep '^    ' > tests/dsp/GoldenOutput.inc
//
// The inputs are built from integer noise and polynomial waves only, so they are the same bits with
// every compiler and maths library (the Windows build runs these tests too).

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velmar::dsp::test
{
namespace
{
constexpr double fs = 48000.0;
constexpr int warmUp = 24000;
constexpr int stored = 128;
constexpr double tolerance = 1e-5;

struct GoldenOutput
{
    const char* name;
    float samples[2][stored];
};

const GoldenOutput goldenOutputs[] = {
#include "GoldenOutput.inc"
};

// ---- the presets, as the processor turns their controls into settings ------------------------

struct Preset
{
    const char* name;
    float thresholdDbu, slope, attackMs, releaseSeconds, outputDb, gateDbu, gateRateSeconds;
    bool peak, hard, link;
};

// From the factory table; the slopes are those of the ratio knob's positions for 4:1, 3:1, 8:1
// and ∞:1. A gate at -70 dBu is Off.
const Preset presets[] = {
    { "Kick Gate & Punch", -12.0f, 0.75f, 10.0f, 0.12f, 3.0f, -40.0f, 0.05f, true, true, false },
    { "Vocal Leveller", -16.0f, 1.0f - 1.0f / 3.0f, 3.0f, 0.15f, 4.0f, -55.0f, 0.3f, false, false, false },
    { "Gated Reverb Snare", -20.0f, 0.875f, 1.0f, 0.1f, 6.0f, -24.0f, 0.02f, true, true, true },
    { "Brickwall", -2.0f, 1.0f, 0.1f, 0.05f, 0.0f, -70.0f, 0.05f, true, true, true },
};

ChannelSettings settingsOf (const Preset& p)
{
    constexpr float dbuAtFullScale = 18.0f;
    ChannelSettings s;
    s.thresholdDbfs = p.thresholdDbu - dbuAtFullScale;
    s.slope = p.slope;
    s.kneeDb = p.hard ? 0.0f : 6.0f;
    s.peakMode = p.peak;
    setDetectorCoefficients (s, p.attackMs, p.releaseSeconds, fs);
    s.gateThresholdDbfs = p.gateDbu - dbuAtFullScale;
    s.gateRateSeconds = p.gateRateSeconds;
    s.gateEnabled = p.gateDbu > -69.99f;
    s.compIn = true;
    return s;
}

// ---- programme ---------------------------------------------------------------------------------

// xorshift32, uniform in [-1, 1).
struct Noise
{
    std::uint32_t state;

    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float> (state >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
};

// A sine-like wave of two parabolas per cycle, phase in cycles.
double wave (double phase)
{
    const double p = phase - std::floor (phase);
    const double u = p < 0.5 ? 2.0 * p : 2.0 * p - 1.0;
    return (p < 0.5 ? 4.0 : -4.0) * u * (1.0 - u);
}

// Hits every `period` samples from `offset`: a tone and a burst of noise decaying together, over a
// noise floor at -80 dBFS.
std::vector<float> hits (int period, int offset, double hz, double peak, double decayPerSample, std::uint32_t seed)
{
    Noise noise { seed };
    std::vector<float> v (static_cast<size_t> (warmUp + stored));
    double envelope = 0.0;
    for (int i = 0; i < static_cast<int> (v.size()); ++i)
    {
        if (i >= offset && (i - offset) % period == 0)
            envelope = peak;
        const double hit = envelope * (0.7 * wave (hz * i / fs) + 0.3 * noise.next());
        v[static_cast<size_t> (i)] = static_cast<float> (hit + 1e-4 * noise.next());
        envelope *= decayPerSample;
    }
    return v;
}

enum class GoldenLayout
{
    mono,
    stereo,
    stereoSideChain
};

struct Case
{
    const Preset* preset;
    GoldenLayout layout;
};

std::string nameOf (const Case& c)
{
    static const char* layouts[] = { "mono", "stereo", "stereo side-chain" };
    return std::string (c.preset->name) + " / " + layouts[static_cast<int> (c.layout)];
}

void PrintTo (const Case& c, std::ostream* os) { *os << nameOf (c); }

Outcome render (const Case& c)
{
    Session s;
    s.sampleRate = fs;
    s.numChannels = c.layout == GoldenLayout::mono ? 1 : 2;
    s.linked = c.preset->link;
    s.main[0] = hits (6000, 32, 110.0, 0.5, 0.9986, 1);
    s.main[1] = hits (6000, 3032, 330.0, 0.35, 0.9993, 2);
    if (c.layout == GoldenLayout::stereoSideChain)
    {
        s.keys = KeySource::external;
        s.keyFirst = hits (6000, 0, 55.0, 0.7, 0.999, 3);
        s.keyLast = hits (3000, 1500, 2000.0, 0.2, 0.998, 4);
    }
    const float makeUp = std::pow (10.0f, c.preset->outputDb / 20.0f);
    for (int ch = 0; ch < 2; ++ch)
    {
        s.settings[ch] = settingsOf (*c.preset);
        s.makeUp[ch].assign (s.main[0].size(), makeUp);
    }
    return run (fastEngine(), s, 256);
}

void print (const std::string& name, const Outcome& out, int numChannels)
{
    std::printf ("    { \"%s\", {\n", name.c_str());
    for (int ch = 0; ch < 2; ++ch)
    {
        if (ch >= numChannels)
        {
            std::printf ("        {},\n");
            continue;
        }
        std::printf ("        {\n");
        for (int i = 0; i < stored; ++i)
            std::printf ("%s%.8ef,%s", i % 6 == 0 ? "            " : " ",
                         static_cast<double> (out.main[ch][static_cast<size_t> (warmUp + i)]),
                         i % 6 == 5 || i == stored - 1 ? "\n" : "");
        std::printf ("        },\n");
    }
    std::printf ("    } },\n");
}

class GoldenOutputTest : public ::testing::TestWithParam<Case>
{};

TEST_P (GoldenOutputTest, MatchesTheStoredSamples)
{
    const Case& c = GetParam();
    const auto name = nameOf (c);
    const int numChannels = c.layout == GoldenLayout::mono ? 1 : 2;
    const auto out = render (c);

    const char* printSwitch = std::getenv ("VELMAR_PRINT_GOLDEN");
    if (printSwitch != nullptr && *printSwitch != '\0' && std::strcmp (printSwitch, "0") != 0)
    {
        print (name, out, numChannels);
        GTEST_SKIP() << "printed";
    }

    const GoldenOutput* golden = nullptr;
    for (const auto& g : goldenOutputs)
        if (name == g.name)
            golden = &g;
    ASSERT_NE (golden, nullptr) << "nothing stored for \"" << name << "\"; print it with VELMAR_PRINT_GOLDEN=1";

    for (int ch = 0; ch < numChannels; ++ch)
    {
        double worst = 0.0;
        int worstAt = 0;
        for (int i = 0; i < stored; ++i)
        {
            const double d = std::fabs (static_cast<double> (out.main[ch][static_cast<size_t> (warmUp + i)])
                                        - golden->samples[ch][i]);
            if (d > worst)
            {
                worst = d;
                worstAt = i;
            }
        }
        EXPECT_LE (worst, tolerance) << "channel " << ch << ", sample " << worstAt << ": "
                                     << out.main[ch][static_cast<size_t> (warmUp + worstAt)] << " where "
                                     << golden->samples[ch][worstAt] << " was stored";
    }
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const auto& p : presets)
        for (const GoldenLayout layout : { GoldenLayout::mono, GoldenLayout::stereo, GoldenLayout::stereoSideChain })
            cases.push_back ({ &p, layout });
    return cases;
}

std::string testNameOf (const ::testing::TestParamInfo<Case>& info)
{
    static const char* layouts[] = { "Mono", "Stereo", "StereoSideChain" };
    std::string id;
    for (const char ch : std::string (info.param.preset->name))
        if (std::isalnum (static_cast<unsigned char> (ch)))
            id += ch;
    return id + "_" + layouts[static_cast<int> (info.param.layout)];
}

INSTANTIATE_TEST_SUITE_P (Presets, GoldenOutputTest, ::testing::ValuesIn (allCases()), testNameOf);
} // namespace
} // namespace velmar::dsp::test
