// The LV2 bundle as an LV2 host meets it, through Debian's lilv the way jalv and Ardour use it:
// the ports it reads before loading any code, the presets it lists and applies, runs of any
// length, state saved and restored through lilv, including a session the 0.9.0 LV2 saved, and
// what the panel writes to the host's ports once an X11 host has embedded it.
// Wherever the plug-in's sound is the question, the answer is the VST3's for the same settings
// and input, to 1e-6: one plug-in, whichever format a host loads.

#include "HostWindow.h"
#include "LilvHost.h"
#include "Vst3Reference.h"
#include "model/ParameterTable.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/log/log.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <thread>

using namespace velmar::lv2test;
namespace params = velmar::params;

namespace
{
constexpr double sampleRate = 48000.0;
const std::string pluginKey = std::string (pluginUri) + ":";
// lv2core names it; the headers Debian 12 ships have no constant for it yet.
constexpr const char* isSideChain = LV2_CORE_PREFIX "isSideChain";

// Seeded noise whose level steps every 0.2 s through silence, the gate's region, the knee and
// near full scale, the right channel out of step with the left, so that thresholds, gate, timing
// and the link all leave their mark on the output.
Stereo testSignal (uint32_t seed, double seconds = 1.6)
{
    static const float levelsDb[] = { -60.0f, -24.0f, -6.0f, -36.0f, -1.0f, -90.0f, -12.0f, -45.0f };
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    const auto frames = (size_t) (seconds * sampleRate), segment = (size_t) (0.2 * sampleRate);
    Stereo s { std::vector<float> (frames), std::vector<float> (frames) };
    for (size_t i = 0; i < frames; ++i)
    {
        const auto step = i / segment;
        s.left[i] = std::pow (10.0f, levelsDb[step % 8] / 20.0f) * sample (random);
        s.right[i] = std::pow (10.0f, levelsDb[(step + 3) % 8] / 20.0f) * sample (random);
    }
    return s;
}

float maxDifference (const Stereo& a, const Stereo& b)
{
    if (a.frames() != b.frames())
        return INFINITY;
    float worst = 0;
    for (size_t i = 0; i < a.frames(); ++i)
        worst = std::max ({ worst, std::abs (a.left[i] - b.left[i]), std::abs (a.right[i] - b.right[i]) });
    return worst;
}

float peak (const Stereo& s)
{
    float p = 0;
    for (size_t i = 0; i < s.frames(); ++i)
        p = std::max ({ p, std::abs (s.left[i]), std::abs (s.right[i]) });
    return p;
}

using Settings = std::vector<std::pair<std::string, float>>;

// Dual mono, every channel control away from its default, both gates working.
const Settings unlinked = {
    { "link", 0 },           { "threshold_A", -30 }, { "ratio_A", 0.8f },    { "attack_A", 12 }, { "release_A", 0.4f },
    { "output_A", 4.5f },    { "gate_A", -42 },      { "gateRate_A", 0.3f }, { "hard_A", 1 },    { "threshold_B", -18 },
    { "ratio_B", 0.3f },     { "attack_B", 0.5f },   { "release_B", 1.2f },  { "output_B", -2 }, { "gate_B", -30 },
    { "gateRate_B", 0.03f }, { "peak_B", 0 },        { "meterOut_A", 0 },
};

// Linked, keyed from the side-chain input, RMS detection. Channel B's ports hold channel A's
// values, as the plug-in's presets and panel leave them: with the link on, the plug-in copies A to
// B on a timer of its own message thread, so what B held in the first milliseconds would depend
// on when that ticked.
const Settings linkedKeyed = {
    { "scExternal", 1 }, { "threshold_A", -28 }, { "ratio_A", 1 },       { "output_A", 6 }, { "peak_A", 0 },
    { "gate_A", -50 },   { "gateRate_A", 1 },    { "threshold_B", -28 }, { "ratio_B", 1 },  { "output_B", 6 },
    { "peak_B", 0 },     { "gate_B", -50 },      { "gateRate_B", 1 },
};

void apply (Instance& instance, const Settings& settings)
{
    for (const auto& [symbol, value] : settings)
        instance.control (symbol) = value;
}

// The renderer's --set takes plain values as text; nine digits bring back the very float, and a
// switch reads "1" or "0" as it wants.
std::string plainText (float value)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.9g", value);
    return text;
}

Vst3Settings asVst3 (const Settings& settings)
{
    Vst3Settings s;
    for (const auto& [id, value] : settings)
        s.values.emplace_back (id, plainText (value));
    return s;
}

struct LilvStateDeleter
{
    void operator() (LilvState* s) const { lilv_state_free (s); }
};
using StatePtr = std::unique_ptr<LilvState, LilvStateDeleter>;

// The saved state in a session folder a host wrote: its one Turtle file besides the manifest.
std::string stateFileIn (const std::filesystem::path& session)
{
    std::string stateFile;
    for (const auto& f : std::filesystem::directory_iterator (session))
        if (f.path().extension() == ".ttl" && f.path().filename() != "manifest.ttl")
            stateFile = f.path().string();
    return stateFile;
}

// A fixture's ".expected" lines: a parameter's identifier (or an @attribute), a space, its value.
std::map<std::string, std::string> expectedValues (const std::filesystem::path& file)
{
    std::map<std::string, std::string> expected;
    std::ifstream lines (file);
    for (std::string line; std::getline (lines, line);)
        if (const auto space = line.find (' '); space != std::string::npos)
            expected[line.substr (0, space)] = line.substr (space + 1);
    return expected;
}

// The preset's number from its URI (".../velmar-twin:preset7" is 7), 0 for another URI.
int presetNumber (const std::string& uri)
{
    const auto prefix = pluginKey + "preset";
    return uri.rfind (prefix, 0) == 0 ? std::atoi (uri.c_str() + prefix.size()) : 0;
}
} // namespace

class Lv2Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { host = std::make_unique<LilvHost> (bundleFolder()); }
    static void TearDownTestSuite() { host.reset(); }

    const LilvPlugin* plugin() const { return host->plugin(); }
    const LilvPort* portAt (uint32_t index) const { return lilv_plugin_get_port_by_index (plugin(), index); }

    std::string symbolAt (uint32_t index) const
    {
        const auto* port = portAt (index);
        return port != nullptr ? lilv_node_as_string (lilv_port_get_symbol (plugin(), port)) : "";
    }

    bool is (uint32_t index, const char* classOrProperty) const
    {
        const auto* node = host->uri (classOrProperty);
        return lilv_port_is_a (plugin(), portAt (index), node)
            || lilv_port_has_property (plugin(), portAt (index), node);
    }

    // The symbol of the unit a port is in: a unit LV2 defines by its URI, a custom one by its
    // units:symbol; empty for none.
    std::string unitOf (uint32_t index) const
    {
        auto* units = lilv_port_get_value (plugin(), portAt (index), host->uri (LV2_UNITS__unit));
        std::string unit;
        if (units != nullptr && lilv_nodes_size (units) == 1)
        {
            const auto* node = lilv_nodes_get (units, lilv_nodes_begin (units));
            auto* symbol = lilv_world_get (host->world(), node, host->uri (LV2_UNITS__symbol), nullptr);
            const std::string uri = lilv_node_is_uri (node) ? lilv_node_as_uri (node) : "";
            unit = uri == LV2_UNITS__db ? "dB"
                : uri == LV2_UNITS__ms  ? "ms"
                : uri == LV2_UNITS__s   ? "s"
                : symbol != nullptr     ? lilv_node_as_string (symbol)
                                        : "?";
            lilv_node_free (symbol);
        }
        else if (units != nullptr)
            unit = "several";
        lilv_nodes_free (units);
        return unit;
    }

    // A factory preset as a host finds it: its state from the world's data.
    static StatePtr presetState (int number)
    {
        auto* uri = lilv_new_uri (host->world(), (pluginKey + "preset" + std::to_string (number)).c_str());
        lilv_world_load_resource (host->world(), uri);
        StatePtr preset (lilv_state_new_from_world (host->world(), &host->urids().mapFeature, uri));
        lilv_node_free (uri);
        return preset;
    }

    static inline std::unique_ptr<LilvHost> host;
};

// ---- Ports -------------------------------------------------------------------------------------

TEST_F (Lv2Host, AudioPortsInOrderWithTheSideChainMarked)
{
    struct AudioPort
    {
        uint32_t index;
        const char* symbol;
        bool input, sideChain;
    };
    const AudioPort expected[] = {
        { 0, "audio_in_1", true, false }, { 1, "audio_in_2", true, false },   { 2, "audio_in_3", true, true },
        { 3, "audio_in_4", true, true },  { 4, "audio_out_1", false, false }, { 5, "audio_out_2", false, false },
    };
    for (const auto& p : expected)
    {
        SCOPED_TRACE (p.symbol);
        ASSERT_NE (portAt (p.index), nullptr);
        EXPECT_EQ (symbolAt (p.index), p.symbol);
        EXPECT_TRUE (is (p.index, LV2_CORE__AudioPort));
        EXPECT_TRUE (is (p.index, p.input ? LV2_CORE__InputPort : LV2_CORE__OutputPort));
        EXPECT_EQ (is (p.index, isSideChain), p.sideChain);
    }
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (plugin(), host->uri (LV2_CORE__AudioPort), nullptr), 6u);
}

// Channel A's eleven, channel B's, then the three switches: the parameter table's rows in its
// order, each with its identifier, name, range, default, unit and mapping.
TEST_F (Lv2Host, ControlPortsFollowTheParameterTable)
{
    const auto numPorts = lilv_plugin_get_num_ports (plugin());
    std::vector<float> mins (numPorts), maxs (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin(), mins.data(), maxs.data(), defaults.data());

    const auto entries = params::all();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        const auto& r = e.spec->range;
        const auto index = (uint32_t) (6 + i);
        SCOPED_TRACE (e.id);
        ASSERT_NE (portAt (index), nullptr);
        EXPECT_EQ (symbolAt (index), e.id);
        auto* name = lilv_port_get_name (plugin(), portAt (index));
        EXPECT_STREQ (name != nullptr ? lilv_node_as_string (name) : "", e.name.c_str());
        lilv_node_free (name);
        EXPECT_TRUE (is (index, LV2_CORE__ControlPort));
        EXPECT_TRUE (is (index, LV2_CORE__InputPort));
        EXPECT_FLOAT_EQ (mins[index], r.min);
        EXPECT_FLOAT_EQ (maxs[index], r.max);
        EXPECT_FLOAT_EQ (defaults[index], r.defaultValue);
        EXPECT_EQ (is (index, LV2_CORE__toggled), r.isSwitch);
        EXPECT_EQ (is (index, LV2_CORE__integer), r.isSwitch);
        EXPECT_EQ (is (index, LV2_PORT_PROPS__logarithmic), r.logarithmic);
        EXPECT_EQ (unitOf (index), r.isSwitch ? "" : e.spec->unit);
    }

    // The marks a host shows on a knob's travel: the gate's "Off", and the ratios along the ratio
    // knob's, whose port holds a bare position (0.5 is 4:1) that hosts would show as it is.
    const auto scalePoints = [this] (const std::string& symbol) {
        std::map<float, std::string> points;
        const auto* port = host->port (symbol);
        if (port == nullptr)
            return points;
        auto* all = lilv_port_get_scale_points (plugin(), port);
        LILV_FOREACH (scale_points, it, all)
        {
            const auto* p = lilv_scale_points_get (all, it);
            points[lilv_node_as_float (lilv_scale_point_get_value (p))] =
                lilv_node_as_string (lilv_scale_point_get_label (p));
        }
        lilv_scale_points_free (all);
        return points;
    };
    for (const auto* channel : { "_A", "_B" })
    {
        const auto gate = scalePoints (std::string ("gate") + channel);
        EXPECT_EQ (gate.size(), 1u);
        const auto off = params::channel[velmar::ids::gate].range.min;
        EXPECT_EQ (gate.count (off) > 0 ? gate.at (off) : "", "Off");
        const auto marks = scalePoints (std::string ("ratio") + channel);
        std::vector<std::string> ratios;
        for (const auto& [position, label] : marks)
            ratios.push_back (label);
        EXPECT_EQ (ratios,
                   (std::vector<std::string> { "1:1", "1.5:1", "2:1", "4:1", "8:1", "20:1", "\xe2\x88\x9e:1" }));
        EXPECT_EQ (marks.count (0.5f) > 0 ? marks.at (0.5f) : "", "4:1");
        EXPECT_EQ (marks.count (params::channel[velmar::ids::ratio].range.max), 1u);
    }
}

TEST_F (Lv2Host, LatencyMetersAndHostDesignations)
{
    ASSERT_EQ (lilv_plugin_get_num_ports (plugin()), 36u);

    EXPECT_EQ (symbolAt (31), "latency");
    EXPECT_TRUE (is (31, LV2_CORE__OutputPort));
    EXPECT_TRUE (is (31, LV2_CORE__ControlPort));
    EXPECT_TRUE (is (31, LV2_CORE__reportsLatency));
    ASSERT_TRUE (lilv_plugin_has_latency (plugin()));
    EXPECT_EQ (lilv_plugin_get_latency_port_index (plugin()), 31u);

    for (const auto& [index, symbol] : { std::pair { 32u, "gainReduction_A" }, std::pair { 33u, "gainReduction_B" } })
    {
        SCOPED_TRACE (symbol);
        EXPECT_EQ (symbolAt (index), symbol);
        EXPECT_TRUE (is (index, LV2_CORE__OutputPort));
        EXPECT_TRUE (is (index, LV2_CORE__ControlPort));
        EXPECT_EQ (unitOf (index), "dB");
    }

    struct Designated
    {
        uint32_t index;
        const char* symbol;
        const char* designation;
        float defaultValue; // NaN: the host sets it before every run, the plug-in need not say
    };
    for (const auto& d : { Designated { 34, "freeWheeling", LV2_CORE__freeWheeling, NAN },
                           Designated { 35, "enabled", LV2_CORE__enabled, 1.0f } })
    {
        SCOPED_TRACE (d.symbol);
        EXPECT_EQ (symbolAt (d.index), d.symbol);
        const auto* port =
            lilv_plugin_get_port_by_designation (plugin(), host->uri (LV2_CORE__InputPort), host->uri (d.designation));
        ASSERT_NE (port, nullptr);
        EXPECT_EQ (lilv_port_get_index (plugin(), port), d.index);
        EXPECT_TRUE (is (d.index, LV2_CORE__ControlPort));
        EXPECT_TRUE (is (d.index, LV2_CORE__toggled));
        if (! std::isnan (d.defaultValue))
        {
            LilvNode* def = nullptr;
            lilv_port_get_range (plugin(), port, &def, nullptr, nullptr);
            EXPECT_FLOAT_EQ (def != nullptr ? lilv_node_as_float (def) : NAN, d.defaultValue);
            lilv_node_free (def);
        }
    }

    // What a host must offer: the URID map, and nothing about its block lengths.
    std::set<std::string> required;
    auto* features = lilv_plugin_get_required_features (plugin());
    LILV_FOREACH (nodes, it, features)
    required.insert (lilv_node_as_uri (lilv_nodes_get (features, it)));
    lilv_nodes_free (features);
    EXPECT_EQ (required, std::set<std::string> { LV2_URID__map });
}

// A host that offers none of the features the plug-in needs (lv2apply passes none) is told why the
// plug-in does not start: in its log where it offers one, else on standard error.
TEST_F (Lv2Host, AHostWithoutTheUridMapIsToldWhy)
{
    struct Log
    {
        std::string text;
        static int print (LV2_Log_Handle handle, LV2_URID, const char* format, ...)
        {
            char line[512];
            va_list args;
            va_start (args, format);
            const auto n = std::vsnprintf (line, sizeof line, format, args);
            va_end (args);
            static_cast<Log*> (handle)->text += line;
            return n;
        }
        static int printList (LV2_Log_Handle handle, LV2_URID, const char* format, va_list args)
        {
            char line[512];
            const auto n = std::vsnprintf (line, sizeof line, format, args);
            static_cast<Log*> (handle)->text += line;
            return n;
        }
    };

    for (const bool hostHasALog : { true, false })
    {
        SCOPED_TRACE (hostHasALog ? "log" : "standard error");
        Log log;
        LV2_Log_Log logFeature { &log, Log::print, Log::printList };
        const LV2_Feature logOffered { LV2_LOG__log, &logFeature };
        const LV2_Feature* withLog[] = { &logOffered, nullptr };
        const LV2_Feature* none[] = { nullptr };

        ScratchFolder scratch;
        const auto errorFile = scratch.path() + "/stderr";
        std::fflush (stderr);
        const auto savedError = dup (2);
        const auto redirected = open (errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2 (redirected, 2);
        auto* instance = lilv_plugin_instantiate (plugin(), sampleRate, hostHasALog ? withLog : none);
        std::fflush (stderr);
        dup2 (savedError, 2);
        close (redirected);
        close (savedError);

        EXPECT_EQ (instance, nullptr);
        if (instance != nullptr)
            lilv_instance_free (instance);
        std::ifstream errorStream (errorFile);
        const std::string onStandardError ((std::istreambuf_iterator<char> (errorStream)), {});
        const auto& told = hostHasALog ? log.text : onStandardError;
        EXPECT_NE (told.find (LV2_URID__map), std::string::npos) << "told: " << told;
        EXPECT_EQ ((hostHasALog ? onStandardError : log.text).find (LV2_URID__map), std::string::npos);
    }
}

// The meters a host reads: channel A compresses loud noise, channel B is out (comp off), and the
// latency stays 0.
TEST_F (Lv2Host, GainReductionAndLatencyOutputsAfterARun)
{
    Instance lv2 (*host, sampleRate);
    ASSERT_TRUE (lv2.valid());
    apply (lv2, { { "link", 0 }, { "threshold_A", -40 }, { "ratio_A", 1 }, { "comp_B", 0 } });
    lv2.render (testSignal (3, 0.3), { 256 });

    const auto numPorts = lilv_plugin_get_num_ports (plugin());
    std::vector<float> mins (numPorts), maxs (numPorts);
    lilv_plugin_get_port_ranges_float (plugin(), mins.data(), maxs.data(), nullptr);
    const auto a = lv2.control (32), b = lv2.control (33);
    EXPECT_GE (std::abs (a), 6.0f) << "channel A, 40 dB over its threshold, shows little reduction";
    EXPECT_TRUE (a >= mins[32] && a <= maxs[32]) << a << " outside the port's range";
    EXPECT_NEAR (b, 0.0f, 1e-3f);
    EXPECT_EQ (lv2.control (31), 0.0f);
}

// ---- Presets -----------------------------------------------------------------------------------

class Lv2Presets : public Lv2Host
{
protected:
    // The presets the host finds for the plug-in, by number, each with its label.
    static std::map<int, std::string> listed()
    {
        std::map<int, std::string> presets;
        auto* related = lilv_plugin_get_related (host->plugin(), host->uri (LV2_PRESETS__Preset));
        LILV_FOREACH (nodes, it, related)
        {
            const auto* preset = lilv_nodes_get (related, it);
            lilv_world_load_resource (host->world(), preset);
            auto* label = lilv_world_get (host->world(), preset, host->uri (LILV_NS_RDFS "label"), nullptr);
            presets[presetNumber (lilv_node_as_uri (preset))] = label != nullptr ? lilv_node_as_string (label) : "";
            lilv_node_free (label);
        }
        lilv_nodes_free (related);
        return presets;
    }

    static const std::vector<std::string>& vst3Names()
    {
        static const auto names = vst3FactoryPresetNames();
        return names;
    }
};

TEST_F (Lv2Presets, TheVst3sProgramsInOrderWithTheirNames)
{
    ASSERT_EQ (vst3Names().size(), 31u);
    const auto presets = listed();
    EXPECT_EQ (presets.size(), 31u);
    for (int n = 1; n <= 31; ++n)
    {
        SCOPED_TRACE (n);
        ASSERT_EQ (presets.count (n), 1u) << "no preset" << n;
        EXPECT_EQ (presets.at (n), vst3Names()[(size_t) n - 1]);
    }
}

class Lv2PresetApplied : public Lv2Presets, public ::testing::WithParamInterface<int>
{};

// As jalv -p applies one: the preset's state from the world, restored into a running instance.
// Its ports then hold the VST3's values for that preset, the audio is the VST3's, and the plug-in
// names the preset when the host saves.
TEST_P (Lv2PresetApplied, SetsThePortsAndSoundsAsTheVst3)
{
    const auto number = GetParam();
    const auto name = vst3Names().at ((size_t) number - 1);
    SCOPED_TRACE (name);

    Instance lv2 (*host, sampleRate);
    ASSERT_TRUE (lv2.valid());
    const auto input = testSignal (11);
    lv2.render (testSignal (5, 0.05), { 128 }); // running before the preset arrives, as in a session

    const auto preset = presetState (number);
    ASSERT_NE (preset, nullptr);
    EXPECT_STREQ (lilv_state_get_label (preset.get()), name.c_str());

    // It carries a value for each port a preset sets, and leaves the session's (power, the key
    // source, the meters) alone.
    std::set<std::string> carried, presetPorts;
    lilv_state_emit_port_values (
        preset.get(),
        [] (const char* symbol, void* set, const void*, uint32_t, uint32_t) {
            static_cast<std::set<std::string>*> (set)->insert (symbol);
        },
        &carried);
    for (const auto& e : params::all())
        if (e.spec->inPresets)
            presetPorts.insert (e.id);
    EXPECT_EQ (carried, presetPorts);

    lv2.restore (preset.get());
    lv2.render (Stereo { std::vector<float> (4800), std::vector<float> (4800) }, { 512 });

    const auto vst3 = renderVst3 (input, { name, {} });
    for (const auto& e : params::all())
    {
        ASSERT_EQ (vst3.parameters.count (e.id), 1u) << e.id;
        // The report's six decimals, and a float's last digits after a time's logarithmic mapping.
        const auto v = vst3.parameters.at (e.id);
        EXPECT_NEAR (lv2.control (e.id), v, 1e-5 + 1e-6 * std::abs (v)) << e.id;
    }

    // The sound from a fresh instance the preset was restored into, so that its detectors start
    // from rest as the VST3's do.
    Instance fresh (*host, sampleRate);
    ASSERT_TRUE (fresh.valid());
    fresh.restore (preset.get());
    EXPECT_LE (maxDifference (fresh.render (input, { 512 }), vst3.audio), 1e-6f);

    const auto saved = lv2.savedProperties();
    ASSERT_EQ (saved.count (pluginKey + "presetName"), 1u);
    EXPECT_EQ (saved.at (pluginKey + "presetName").text, name);
    ASSERT_EQ (saved.count (pluginKey + "presetIsUser"), 1u);
    EXPECT_EQ (saved.at (pluginKey + "presetIsUser").number, 0.0);
}

INSTANTIATE_TEST_SUITE_P (Factory, Lv2PresetApplied, ::testing::Range (1, 32));

// ---- Block lengths -----------------------------------------------------------------------------

struct BlockCase
{
    const char* name;
    BlockAnnouncement announcement;
    std::vector<uint32_t> lengths;
};

void PrintTo (const BlockCase& c, std::ostream* os) { *os << c.name; }

class Lv2BlockLengths : public Lv2Host, public ::testing::WithParamInterface<BlockCase>
{};

// However a host cuts the audio into runs, the output is that of a steady run of the announced
// length; the meters and latency stay readable all along.
TEST_P (Lv2BlockLengths, SameAudioAsASteadyRun)
{
    const auto input = testSignal (21), key = testSignal (22);
    const auto renderWith = [&] (const BlockAnnouncement& announcement, const std::vector<uint32_t>& lengths) {
        Instance lv2 (*host, sampleRate, announcement);
        EXPECT_TRUE (lv2.valid());
        if (! lv2.valid())
            return Stereo {};
        apply (lv2, unlinked);
        auto out = lv2.render (input, lengths, &key);
        EXPECT_EQ (lv2.control (31), 0.0f);
        EXPECT_TRUE (std::isfinite (lv2.control (32)) && std::isfinite (lv2.control (33)));
        return out;
    };

    const auto steady = renderWith ({}, { 512 });
    ASSERT_GT (peak (steady), 0.01f);
    EXPECT_LE (maxDifference (renderWith (GetParam().announcement, GetParam().lengths), steady), 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (
    Runs, Lv2BlockLengths,
    ::testing::Values (BlockCase { "OneSampleAtATime", {}, { 1 } },
                       BlockCase { "EmptyRunsBetweenOddOnes", {}, { 0, 7, 0, 1, 0, 333, 0, 0, 2, 511 } },
                       BlockCase { "ChangingLengthsSomeOverTheMaximum", {}, { 64, 1000, 3, 512, 17, 4096, 513 } },
                       BlockCase { "AllInOneRun", {}, { 1u << 30 } },
                       BlockCase { "SmallAnnouncedMaximum", { true, 16, 16 }, { 16, 100, 1, 16 } },
                       BlockCase { "NoOptionsAtAll", { false, 0, 0 }, { 4096, 5, 0, 900 } }),
    [] (const ::testing::TestParamInfo<BlockCase>& c) { return std::string (c.param.name); });

// ---- State -------------------------------------------------------------------------------------

// A host's session: a factory preset, then ports moved, the state saved through lilv, restored
// into a new instance and saved again, gives the same state, naming the same preset; and the
// restored instance sounds like one whose ports were set alike.
TEST_F (Lv2Host, StateRoundTripThroughAFreshInstance)
{
    ScratchFolder scratch;
    const auto preset = presetState (8);
    ASSERT_NE (preset, nullptr);
    Instance first (*host, sampleRate);
    ASSERT_TRUE (first.valid());
    first.restore (preset.get());
    apply (first, unlinked);
    first.control ("scExternal") = 1;
    first.render (testSignal (31, 0.2), { 256 });
    StatePtr saved (first.saveState (scratch.path()));
    ASSERT_NE (saved, nullptr);

    Instance second (*host, sampleRate);
    ASSERT_TRUE (second.valid());
    second.restore (saved.get());
    for (const auto& e : params::all())
        EXPECT_EQ (second.control (e.id), first.control (e.id)) << e.id;
    second.render (Stereo { std::vector<float> (512), std::vector<float> (512) }, { 512 });
    StatePtr again (second.saveState (scratch.path()));
    ASSERT_NE (again, nullptr);
    const auto turtle = [] (const LilvState* state) {
        auto* text = lilv_state_to_string (host->world(), &host->urids().mapFeature, &host->urids().unmapFeature, state,
                                           "urn:velmar:saved", nullptr);
        std::string copy = text != nullptr ? text : "";
        lilv_free (text);
        return copy;
    };
    EXPECT_TRUE (lilv_state_equals (saved.get(), again.get())) << turtle (saved.get()) << "\nagainst\n"
                                                               << turtle (again.get());
    for (auto* instance : { &first, &second })
    {
        const auto properties = instance->savedProperties();
        ASSERT_EQ (properties.count (pluginKey + "presetName"), 1u);
        EXPECT_EQ (properties.at (pluginKey + "presetName").text, lilv_state_get_label (preset.get()));
    }

    Instance direct (*host, sampleRate);
    ASSERT_TRUE (direct.valid());
    for (const auto& e : params::all())
        direct.control (e.id) = first.control (e.id);
    Instance restored (*host, sampleRate);
    ASSERT_TRUE (restored.valid());
    restored.restore (saved.get());
    const auto input = testSignal (32), key = testSignal (33);
    EXPECT_LE (maxDifference (restored.render (input, { 512 }, &key), direct.render (input, { 512 }, &key)), 1e-6f);
}

// Automation holds threshold_A at its value through whatever else the host does meanwhile: a
// factory preset applied through the host's preset path (which sets the port to the preset's
// value before the automation sets it back), a saved session restored. The host's port is the
// truth, so the runs after it sound like an instance whose ports held those values all along.
TEST_F (Lv2Host, APortTheHostHoldsWinsOverARestoredPresetOrSession)
{
    constexpr float held = -40.0f;
    ScratchFolder scratch;
    Instance saver (*host, sampleRate);
    ASSERT_TRUE (saver.valid());
    saver.control ("threshold_A") = -16;
    saver.control ("ratio_A") = 1;
    saver.render (testSignal (61, 0.1), { 256 });
    const StatePtr session (saver.saveState (scratch.path()));

    StatePtr vocalLeveller;
    for (int n = 1; n <= 31 && vocalLeveller == nullptr; ++n)
        if (auto preset = presetState (n); std::string (lilv_state_get_label (preset.get())) == "Vocal Leveller")
            vocalLeveller = std::move (preset);

    for (const auto& [name, state] :
         { std::pair { "preset", vocalLeveller.get() }, std::pair { "session", session.get() } })
    {
        SCOPED_TRACE (name);
        ASSERT_NE (state, nullptr);
        Instance lv2 (*host, sampleRate), direct (*host, sampleRate);
        ASSERT_TRUE (lv2.valid() && direct.valid());
        const auto before = testSignal (62, 0.2), input = testSignal (63);
        for (auto* instance : { &lv2, &direct })
        {
            instance->control ("threshold_A") = held;
            instance->render (before, { 256 });
        }

        lv2.restore (state);
        ASSERT_NE (lv2.control ("threshold_A"), held) << "the state leaves the port where it was";
        lv2.control ("threshold_A") = held;
        for (const auto& e : params::all())
            direct.control (e.id) = lv2.control (e.id);
        EXPECT_LE (maxDifference (lv2.render (input, { 512 }), direct.render (input, { 512 })), 1e-6f);
    }
}

// A session the 0.9.0 LV2 saved: the framework's base64 plug-in state, and no port of ours.
// Restored before the first run, as hosts restore a session, the plug-in takes that version's
// values, which its ports cannot show: a save afterwards names the user preset, the audio passes
// untouched (the session's power is off), and once the host switches power on the instance sounds
// exactly like one whose ports were set to the expected values and switched on at the same sample.
// (That ports set to values give the VST3's sound is the business of the tests below.)
TEST_F (Lv2Host, Release090SessionRestoresItsValues)
{
    const std::filesystem::path fixtures (VELMAR_FIXTURES_DIR "/0.9.0");
    const auto session = fixtures / "lv2-session";
    ASSERT_TRUE (std::filesystem::is_directory (session)) << session;
    const auto stateFile = stateFileIn (session);
    ASSERT_FALSE (stateFile.empty()) << "no saved state in " << session;

    auto expected = expectedValues (fixtures / "lv2-session.expected");
    ASSERT_EQ (expected["power"], "0.000000") << "the session no longer has the power off this test expects";

    StatePtr state (lilv_state_new_from_file (host->world(), &host->urids().mapFeature, nullptr, stateFile.c_str()));
    ASSERT_NE (state, nullptr);
    Instance restored (*host, sampleRate), set (*host, sampleRate);
    ASSERT_TRUE (restored.valid() && set.valid());
    restored.restore (state.get());
    for (const auto& e : params::all())
    {
        ASSERT_EQ (expected.count (e.id), 1u) << e.id;
        set.control (e.id) = std::stof (expected.at (e.id));
    }

    const auto saved = restored.savedProperties();
    for (const auto& [attribute, key] :
         { std::pair { "@presetName", "presetName" }, std::pair { "@presetIsUser", "presetIsUser" } })
    {
        ASSERT_EQ (expected.count (attribute), 1u) << attribute;
        ASSERT_EQ (saved.count (pluginKey + key), 1u) << key;
        const auto& v = saved.at (pluginKey + key);
        EXPECT_EQ (v.type == LV2_ATOM__Bool ? std::to_string ((int) v.number) : v.text, expected.at (attribute));
    }

    // The host's power port follows what the plug-in does (off), then the user switches it on.
    // The compressors listen to the side-chain, as the session says.
    const auto input = testSignal (41), key = testSignal (42);
    const size_t offPart = 9600;
    const auto part = [] (const Stereo& s, size_t from, size_t to) {
        return Stereo { { s.left.begin() + (long) from, s.left.begin() + (long) to },
                        { s.right.begin() + (long) from, s.right.begin() + (long) to } };
    };
    const auto offInput = part (input, 0, offPart), onInput = part (input, offPart, input.frames());
    const auto offKey = part (key, 0, offPart), onKey = part (key, offPart, key.frames());
    for (auto* instance : { &restored, &set })
        instance->control ("power") = 0;
    const auto restoredOff = restored.render (offInput, { 512 }, &offKey);
    set.render (offInput, { 512 }, &offKey);
    for (auto* instance : { &restored, &set })
        instance->control ("power") = 1;
    const auto restoredOn = restored.render (onInput, { 512 }, &onKey);

    EXPECT_LE (maxDifference (restoredOff, offInput), 1e-6f) << "power is on after the restore";
    EXPECT_GT (maxDifference (restoredOn, onInput), 0.01f) << "switched on, the settings leave the sound as it was";
    EXPECT_LE (maxDifference (restoredOn, set.render (onInput, { 512 }, &onKey)), 1e-6f);
}

// ---- Audio -------------------------------------------------------------------------------------

struct SoundCase
{
    const char* name;
    const Settings* settings;
    bool keyed;
};

void PrintTo (const SoundCase& c, std::ostream* os) { *os << c.name; }

class Lv2Sound : public Lv2Host, public ::testing::WithParamInterface<SoundCase>
{};

TEST_P (Lv2Sound, SameAudioAsTheVst3)
{
    const auto& c = GetParam();
    const auto input = testSignal (51), key = testSignal (52);
    Instance lv2 (*host, sampleRate);
    ASSERT_TRUE (lv2.valid());
    apply (lv2, *c.settings);
    const auto ours = lv2.render (input, { 512 }, c.keyed ? &key : nullptr);
    const auto vst3 = renderVst3 (input, asVst3 (*c.settings), c.keyed ? &key : nullptr);

    EXPECT_GT (maxDifference (ours, input), 0.01f) << "the settings leave the sound as it was";
    EXPECT_LE (maxDifference (ours, vst3.audio), 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (Settings, Lv2Sound,
                          ::testing::Values (SoundCase { "DualMonoEverythingMoved", &unlinked, false },
                                             SoundCase { "LinkedKeyedFromTheSideChain", &linkedKeyed, true }),
                          [] (const ::testing::TestParamInfo<SoundCase>& c) { return std::string (c.param.name); });

// ---- The panel ---------------------------------------------------------------------------------

// The panel as an X11 host embeds it, the way jalv does: the UI's descriptor from the binary the
// bundle names for it, instance access to the running instance, a window of the host's as the
// parent, and the idle interface. What the panel writes is recorded and lands in the host's port,
// which the next run reads. The host closes as hosts do: the UI's cleanup, then the plug-in freed,
// then its own window.
class Lv2Panel : public Lv2Host
{
protected:
    using Write = std::pair<std::string, float>; // the port's symbol, the value written

    void SetUp() override
    {
        const auto* display = std::getenv ("DISPLAY");
        if (display == nullptr || *display == '\0')
            GTEST_SKIP() << "no X display to embed the panel in";
        window = std::make_unique<HostWindow>();
        ASSERT_TRUE (window->valid()) << "no window on display " << display;
        lv2 = std::make_unique<Instance> (*host, sampleRate);
        ASSERT_TRUE (lv2->valid());
        lv2->render (silence, { blockLength });
    }

    void TearDown() override
    {
        closePanel();
        lv2.reset();
        window.reset();
        if (module != nullptr)
            dlclose (module);
    }

    void openPanel()
    {
        std::string uiUri, binary, bundle;
        auto* uis = lilv_plugin_get_uis (plugin());
        LILV_FOREACH (uis, it, uis)
        {
            const auto* ui = lilv_uis_get (uis, it);
            if (! lilv_ui_is_a (ui, host->uri (LV2_UI__X11UI)))
                continue;
            const auto path = [] (const LilvNode* uri) {
                auto* parsed = lilv_file_uri_parse (lilv_node_as_uri (uri), nullptr);
                std::string copy = parsed != nullptr ? parsed : "";
                lilv_free (parsed);
                return copy;
            };
            uiUri = lilv_node_as_uri (lilv_ui_get_uri (ui));
            binary = path (lilv_ui_get_binary_uri (ui));
            bundle = path (lilv_ui_get_bundle_uri (ui));
        }
        lilv_uis_free (uis);
        ASSERT_FALSE (binary.empty()) << "the bundle names no X11 UI with a binary";

        // A host offers the UI what it asks for, or does not show it.
        const std::set<std::string> offered { LV2_URID__map, LV2_INSTANCE_ACCESS_URI, LV2_UI__parent,
                                              LV2_UI__idleInterface };
        lilv_world_load_resource (host->world(), host->uri (uiUri));
        auto* required =
            lilv_world_find_nodes (host->world(), host->uri (uiUri), host->uri (LV2_CORE__requiredFeature), nullptr);
        LILV_FOREACH (nodes, it, required)
        EXPECT_EQ (offered.count (lilv_node_as_uri (lilv_nodes_get (required, it))), 1u)
            << lilv_node_as_uri (lilv_nodes_get (required, it));
        lilv_nodes_free (required);

        module = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (module, nullptr) << dlerror();
        using Entry = const LV2UI_Descriptor* (*) (uint32_t);
        const auto entry = reinterpret_cast<Entry> (dlsym (module, "lv2ui_descriptor"));
        ASSERT_NE (entry, nullptr) << binary << " has no lv2ui_descriptor";
        for (uint32_t i = 0; descriptor == nullptr && entry (i) != nullptr; ++i)
            if (uiUri == entry (i)->URI)
                descriptor = entry (i);
        ASSERT_NE (descriptor, nullptr) << binary << " has no descriptor for " << uiUri;

        const LV2_Feature map { LV2_URID__map, &host->urids().mapFeature },
            instanceAccess { LV2_INSTANCE_ACCESS_URI, lv2->handle() }, parent { LV2_UI__parent, window->parent() },
            idleFeature { LV2_UI__idleInterface, nullptr }, resizeFeature { LV2_UI__resize, &resize };
        const LV2_Feature* features[] = { &map, &instanceAccess, &parent, &idleFeature, &resizeFeature, nullptr };
        ui = descriptor->instantiate (descriptor, pluginUri, bundle.c_str(), written, this, &widget, features);
        ASSERT_NE (ui, nullptr);
        EXPECT_NE (widget, nullptr);
        idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        ASSERT_NE (idle, nullptr);

        // Once the UI is in place, hosts send it every control input's value.
        for (const auto& e : params::all())
            sendPortEvent (e.id);
    }

    void sendPortEvent (const std::string& symbol)
    {
        const auto value = lv2->control (symbol);
        descriptor->port_event (ui, lilv_port_get_index (plugin(), host->port (symbol)), sizeof (float), 0, &value);
    }

    // The host moves one of its ports and tells the UI, as it does with its engine running or not.
    void hostSets (const std::string& symbol, float value)
    {
        lv2->control (symbol) = value;
        sendPortEvent (symbol);
    }

    void closePanel()
    {
        if (ui != nullptr)
            descriptor->cleanup (ui);
        ui = nullptr;
    }

    // Idle calls and runs in turn, as a host's UI and audio threads make them (or idle calls alone,
    // as with the host's engine stopped), until `done` holds or `limit` has passed. The stereo
    // link polls every 33 ms, so a little time passes each turn.
    bool driveUntil (const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds (5),
                     bool withRuns = true)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;)
        {
            EXPECT_EQ (idle->idle (ui), 0) << "the UI asked to be closed";
            if (withRuns)
                lv2->render (silence, { blockLength });
            if (done())
                return true;
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    // The link polls a few more times meanwhile: time for any write that was still to come.
    void driveAWhile (bool withRuns = true)
    {
        driveUntil ([] { return false; }, std::chrono::milliseconds (200), withRuns);
    }

    std::string listed() const
    {
        std::string text;
        for (const auto& [symbol, value] : writes)
            text += " " + symbol + " = " + plainText (value);
        return text;
    }

    static void written (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol,
                         const void* buffer)
    {
        auto& self = *static_cast<Lv2Panel*> (controller);
        if (port >= lilv_plugin_get_num_ports (self.plugin()) || ! self.is (port, LV2_CORE__ControlPort)
            || ! self.is (port, LV2_CORE__InputPort) || protocol != 0 || size != sizeof (float))
        {
            ADD_FAILURE() << "a write of " << size << " bytes in protocol " << protocol << " to port " << port;
            return;
        }
        float value = 0;
        std::memcpy (&value, buffer, sizeof value);
        self.writes.emplace_back (self.symbolAt (port), value);
        self.lv2->control (port) = value;
    }

    // The host's ui:resize records each size the panel asks for, as a host that follows it would
    // before resizing its own window.
    static int resized (LV2UI_Feature_Handle handle, int width, int height)
    {
        static_cast<Lv2Panel*> (handle)->sizesAsked.emplace_back (width, height);
        return 0;
    }

    static constexpr uint32_t blockLength = 256;
    const Stereo silence { std::vector<float> (blockLength), std::vector<float> (blockLength) };
    LV2UI_Resize resize { this, resized };
    std::vector<std::pair<int, int>> sizesAsked;
    LV2UI_Widget widget = nullptr;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<Instance> lv2;
    void* module = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    std::vector<Write> writes;
};

// With the link on, the host moves channel A's threshold; the plug-in mirrors it onto channel B on
// the message thread, which the panel's idle calls drive while it is open. The host learns B's
// value from the panel, once, and is never written a value its port already holds.
TEST_F (Lv2Panel, TellsTheHostWhatTheLinkMirrored)
{
    ASSERT_EQ (lv2->control ("link"), 1.0f);
    ASSERT_NO_FATAL_FAILURE (openPanel());
    driveAWhile();
    EXPECT_TRUE (writes.empty()) << "the host's ports already hold every value of a fresh instance:" << listed();

    lv2->control ("threshold_A") = -30;
    EXPECT_TRUE (driveUntil ([this] { return std::abs (lv2->control ("threshold_B") + 30) < 1e-4f; }))
        << "threshold_B stays at " << lv2->control ("threshold_B");
    driveAWhile();
    ASSERT_EQ (writes.size(), 1u) << listed();
    EXPECT_EQ (writes[0].first, "threshold_B");
    EXPECT_NEAR (writes[0].second, -30.0f, 1e-4f);
    EXPECT_EQ (lv2->control ("threshold_A"), -30.0f);

    // The host closes the panel and the plug-in goes on running.
    closePanel();
    lv2->render (silence, { blockLength });
}

// With the host's engine stopped there is no run at all: the panel follows the host's ports from
// its port events, and the stereo link mirrors them as it mirrors any move. Channel A's threshold
// reaches channel B, which the host hears of; with the link off it does not; switched on again,
// the link copies A onto B once.
TEST_F (Lv2Panel, FollowsTheHostsPortEventsWithNoRun)
{
    struct Step
    {
        std::vector<std::pair<std::string, float>> hostSets;
        std::optional<float> thresholdBWritten;
    };
    const Step steps[] = {
        { { { "threshold_A", -30 } }, -30.0f },
        { { { "link", 0 }, { "threshold_A", -20 } }, std::nullopt },
        { { { "link", 1 } }, -20.0f },
    };

    ASSERT_NO_FATAL_FAILURE (openPanel());
    driveAWhile (false);
    EXPECT_TRUE (writes.empty()) << listed();
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        SCOPED_TRACE (i);
        writes.clear();
        for (const auto& [symbol, value] : steps[i].hostSets)
            hostSets (symbol, value);
        if (const auto expected = steps[i].thresholdBWritten)
            EXPECT_TRUE (driveUntil ([&] { return std::abs (lv2->control ("threshold_B") - *expected) < 1e-4f; },
                                     std::chrono::seconds (5), false))
                << "threshold_B stays at " << lv2->control ("threshold_B");
        driveAWhile (false);
        ASSERT_EQ (writes.size(), steps[i].thresholdBWritten ? 1u : 0u) << listed();
    }
}

// A session the 0.9.0 LV2 saved holds its values in the plug-in's state alone, so the host's
// ports keep their defaults when it is restored, and send them to the panel as it opens without
// undoing the session. Once the panel is open, its writes bring every port to the session's
// value: each port the session moved is written once, and none it left at its default.
TEST_F (Lv2Panel, BringsTheHostsPortsToARestoredRelease090Session)
{
    const std::filesystem::path fixtures (VELMAR_FIXTURES_DIR "/0.9.0");
    const auto stateFile = stateFileIn (fixtures / "lv2-session");
    ASSERT_FALSE (stateFile.empty());
    const auto expected = expectedValues (fixtures / "lv2-session.expected");
    StatePtr state (lilv_state_new_from_file (host->world(), &host->urids().mapFeature, nullptr, stateFile.c_str()));
    ASSERT_NE (state, nullptr);
    lv2->restore (state.get());
    lv2->render (silence, { blockLength });

    const auto numPorts = lilv_plugin_get_num_ports (plugin());
    std::vector<float> defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin(), nullptr, nullptr, defaults.data());
    std::map<std::string, float> sessionValues, defaultValues;
    for (const auto& e : params::all())
    {
        ASSERT_EQ (expected.count (e.id), 1u) << e.id;
        sessionValues[e.id] = std::stof (expected.at (e.id));
        defaultValues[e.id] = defaults[lilv_port_get_index (plugin(), host->port (e.id))];
    }
    // The report's six decimals, and a float's last digits after a time's logarithmic mapping.
    const auto near = [] (float a, float b) { return std::abs (a - b) <= 1e-5f + 1e-6f * std::abs (b); };
    const auto portsHoldTheSession = [&] {
        for (const auto& [id, value] : sessionValues)
            if (! near (lv2->control (id), value))
                return false;
        return true;
    };
    ASSERT_FALSE (portsHoldTheSession()) << "the session's values are the defaults: nothing for the panel to tell";

    ASSERT_NO_FATAL_FAILURE (openPanel());
    EXPECT_TRUE (driveUntil (portsHoldTheSession));
    driveAWhile();
    std::map<std::string, int> timesWritten;
    for (const auto& [id, value] : writes)
        ++timesWritten[id];
    for (const auto& [id, times] : timesWritten)
        EXPECT_EQ (sessionValues.count (id), 1u) << "a write to " << id;
    for (const auto& [id, value] : sessionValues)
    {
        SCOPED_TRACE (id);
        EXPECT_TRUE (near (lv2->control (id), value)) << lv2->control (id) << " against " << value;
        EXPECT_EQ (timesWritten[id], near (defaultValues[id], value) ? 0 : 1);
    }
}

// A size chosen from the panel's own zoom menu (a right-click on the bare faceplate, then the
// keyboard: Down to the first step, 60 %, and Return) is asked of the host through ui:resize, so
// that the host's window follows the panel, down as well as up. This host, like those that embed
// through GTK, leaves its window as it is: the window manager is asked to bring it to the
// panel's size.
TEST_F (Lv2Panel, AsksTheHostToResizeItsWindowToTheZoomChosen)
{
    window->markManaged();
    ASSERT_NO_FATAL_FAILURE (openPanel());
    driveAWhile();
    ASSERT_FALSE (sizesAsked.empty()) << "the panel never told the host its size";
    const auto [openWidth, openHeight] = sizesAsked.back();
    sizesAsked.clear();

    // The panel is 1656 x 271 at 100 %; its faceplate starts 15 pixels down, below the strip.
    const auto scale = (float) openWidth / 1656.0f;
    window->click (widget, (int) (40.0f * scale), (int) ((15.0f + 230.0f) * scale), 3);
    driveAWhile();
    window->key (widget, "Down");
    window->key (widget, "Return");
    EXPECT_TRUE (driveUntil ([this] { return ! sizesAsked.empty(); }))
        << "no size asked of the host; the panel opened at " << openWidth << " x " << openHeight;
    ASSERT_FALSE (sizesAsked.empty());
    EXPECT_EQ (sizesAsked.back(), std::make_pair (994, 163));
    EXPECT_TRUE (driveUntil ([this] { return window->width() == 994 && window->height() == 163; }))
        << "the host's window stays " << window->width() << " x " << window->height();
}

// User presets and the plug-in's settings live below $XDG_CONFIG_HOME; each run gets a private
// one (and a private home), inherited by the renderer the VST3 runs in.
int main (int argc, char** argv)
{
    ScratchFolder home;
    setenv ("XDG_CONFIG_HOME", home.path().c_str(), 1);
    setenv ("HOME", home.path().c_str(), 1);
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
