// What the plug-in costs a host, next to the LV2 dynamics plug-ins a Linux user has at hand: the
// built VST3 loaded through the framework's VST3 hosting as the renderer and the host-level tests
// load it, the peers through its LV2 hosting, all in one process and one run. Each block is timed
// as a DAW calls it: the host's input copied in, the plug-in run, the output copied out. The time
// is the process's CPU time over whole passes of a fixed, seeded signal with level steps (so
// compressors and gates both work), in nanoseconds per sample per channel; rows take turns within
// each round, and the table gives each row's median over the rounds. It asserts nothing: the
// figures belong to the machine and to its load, which it prints before and after.
//
//   build/bench/velmar_host_bench [--rounds 3] [--seconds 60] [--passes 5] [--only TEXT[,TEXT...]]
//   scripts/bench-peers.sh        (installs the peers, builds and runs it)

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "hosting/PluginHost.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using Set = juce::AudioChannelSet;

double processCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

juce::String loadAverage()
{
    auto fields = juce::StringArray::fromTokens (juce::File ("/proc/loadavg").loadFileAsString(), " ", "");
    fields.removeRange (3, fields.size());
    return fields.joinIntoString (" ");
}

// Seeded noise in steps of level, each held for 0.75 s: loud passages that the compressors
// reduce, quiet ones under every gate's threshold that make the gates close, and the steps up
// that reopen them. The side-chain channels carry the same pattern, shifted.
juce::AudioBuffer<float> makeSignal (int channels, double seconds, int seed)
{
    static constexpr float stepsDb[] = { -6.0f, -60.0f, -12.0f, -30.0f, -3.0f, -70.0f, -18.0f, -45.0f };
    const int length = (int) (seconds * sampleRate);
    const int hold = (int) (0.75 * sampleRate);
    juce::AudioBuffer<float> b (channels, length);
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const auto step = (size_t) ((i / hold + ch) % (int) std::size (stepsDb));
            const float amplitude = juce::Decibels::decibelsToGain (stepsDb[step]);
            b.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
        }
    return b;
}

struct Setting
{
    juce::String id; // Velmar Twin: the parameter's identifier; a peer: the parameter's name
    float value; // in the plug-in's own units, handed to it as text
};

struct Row
{
    juce::String label, what;
    juce::String bundleOrUri; // empty: the host's copy alone
    bool mono = false;
    Set sidechain = Set::disabled();
    std::vector<Setting> settings;
    bool bypassed = false;

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::String applied; // the settings as the plug-in reports them back
    juce::AudioBuffer<float> io;
    std::vector<double> nsPerSampleChannel;
};

bool applySettings (Row& row, bool isVelmar)
{
    for (const auto& s : row.settings)
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        if (isVelmar)
            parameter = velmar::hosting::findParameter (*row.plugin, s.id);
        else
            for (auto* p : row.plugin->getParameters())
                if (p->getName (256).equalsIgnoreCase (s.id))
                    parameter = p;
        if (parameter == nullptr)
        {
            std::fprintf (stderr, "%s: no parameter \"%s\"\n", row.label.toRawUTF8(), s.id.toRawUTF8());
            return false;
        }
        // In plain units, read by the plug-in's own text-to-value conversion, as a host's text entry is.
        parameter->setValueNotifyingHost (
            juce::jlimit (0.0f, 1.0f, parameter->getValueForText (juce::String (s.value))));
        const auto text = parameter->getCurrentValueAsText().trim();
        const auto unit = parameter->getLabel().trim();
        row.applied << (row.applied.isEmpty() ? "" : ", ") << s.id << " " << text
                    << (unit.isEmpty() || text.endsWith (unit) ? "" : " " + unit);
    }
    return true;
}

bool load (Row& row, velmar::hosting::PluginHost& host, juce::LV2PluginFormat& lv2, const juce::File& vst3)
{
    const int channels = row.mono ? 1 : 2;
    if (row.bundleOrUri.isEmpty())
    {
        row.io.setSize (channels, blockSize);
        return true;
    }

    juce::String error;
    const bool isVelmar = row.bundleOrUri == "vst3";
    if (isVelmar)
    {
        row.plugin = host.load (vst3, sampleRate, blockSize, error);
    }
    else
    {
        juce::OwnedArray<juce::PluginDescription> found;
        lv2.findAllTypesForFile (found, row.bundleOrUri);
        if (found.isEmpty())
            error = "not installed (" + row.bundleOrUri + ")";
        else
            row.plugin = lv2.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
    }
    if (row.plugin == nullptr)
    {
        std::fprintf (stderr, "%s: %s\n", row.label.toRawUTF8(), error.toRawUTF8());
        return false;
    }

    if (isVelmar)
    {
        juce::AudioProcessor::BusesLayout layout;
        const auto main = row.mono ? Set::mono() : Set::stereo();
        layout.inputBuses = { main, row.sidechain };
        layout.outputBuses = { main };
        if (! row.plugin->setBusesLayout (layout))
        {
            std::fprintf (stderr, "%s: layout refused\n", row.label.toRawUTF8());
            return false;
        }
    }
    if (! applySettings (row, isVelmar))
        return false;
    if (row.bypassed && row.plugin->getBypassParameter() == nullptr)
    {
        std::fprintf (stderr, "%s: the plug-in offers the host no bypass\n", row.label.toRawUTF8());
        return false;
    }

    row.plugin->prepareToPlay (sampleRate, blockSize);
    row.io.setSize (juce::jmax (row.plugin->getTotalNumInputChannels(), row.plugin->getTotalNumOutputChannels()),
                    blockSize);
    return true;
}

// One timed run of the row over the whole signal, `passes` times: ns per sample per channel of
// the track (the side-chain's channels are the host's business, not counted).
double timeRow (Row& row, const juce::AudioBuffer<float>& signal, juce::AudioBuffer<float>& out, int passes)
{
    const int trackChannels = row.mono ? 1 : 2;
    const int inputs = row.plugin != nullptr ? row.plugin->getTotalNumInputChannels() : trackChannels;
    juce::MidiBuffer midi;
    const int blocks = signal.getNumSamples() / blockSize;

    const double start = processCpuSeconds();
    for (int pass = 0; pass < passes; ++pass)
        for (int b = 0; b < blocks; ++b)
        {
            const int at = b * blockSize;
            for (int ch = 0; ch < inputs; ++ch)
                row.io.copyFrom (ch, 0, signal, ch, at, blockSize);
            if (row.bypassed)
                row.plugin->processBlockBypassed (row.io, midi);
            else if (row.plugin != nullptr)
                row.plugin->processBlock (row.io, midi);
            for (int ch = 0; ch < trackChannels; ++ch)
                out.copyFrom (ch, at, row.io, ch, 0, blockSize);
        }
    const double seconds = processCpuSeconds() - start;
    return seconds * 1e9 / ((double) passes * blocks * blockSize * trackChannels);
}

std::vector<Row> makeRows()
{
    // Comparable settings: compressors at -20 dB, 4:1, 3 ms attack and 150 ms release where they
    // have such controls; gates at -50 dB. Velmar Twin's own scale is dBu (0 dBu = -18 dBFS), so
    // its threshold and gate take the same levels in dBFS; attack and release are its defaults.
    const float velmarThreshold = -20.0f + 18.0f, velmarGate = -50.0f + 18.0f;
    const std::vector<Setting> unlinkedGates { { "link", 0.0f },
                                               { "threshold_A", velmarThreshold },
                                               { "threshold_B", velmarThreshold },
                                               { "gate_A", velmarGate },
                                               { "gate_B", velmarGate } };
    const std::vector<Setting> linkedGates { { "link", 1.0f },
                                             { "threshold_A", velmarThreshold },
                                             { "gate_A", velmarGate } };

    std::vector<Row> rows;
    auto add = [&rows] (juce::String label, juce::String what, juce::String uri, std::vector<Setting> settings,
                        bool mono = false, Set sidechain = Set::disabled()) {
        Row r;
        r.label = std::move (label);
        r.what = std::move (what);
        r.bundleOrUri = std::move (uri);
        r.settings = std::move (settings);
        r.mono = mono;
        r.sidechain = sidechain;
        rows.push_back (std::move (r));
    };

    add ("host copy only", "copy in, copy out, no plug-in", {}, {});
    // The host's bypass reaches the plug-in through the same calls, and the framework's wrapper
    // answers it without running the processor: what the hosting path and the wrapper cost alone.
    add ("Velmar Twin bypassed (empty pass)", "the VST3 hosting and wrapper alone", "vst3", {});
    rows.back().bypassed = true;
    add ("Velmar Twin, linked, peak, gates on", "compressor and gate on both channels", "vst3", linkedGates);
    add ("Velmar Twin, unlinked, peak, both gates on", "compressor and gate on both channels", "vst3", unlinkedGates);
    auto external = unlinkedGates;
    external.push_back ({ "scExternal", 1.0f });
    add ("Velmar Twin, external stereo side-chain, unlinked", "keyed by a stereo side-chain, gates on", "vst3",
         external, false, Set::stereo());
    add ("Velmar Twin, linked, RMS", "compressor and gate on both channels", "vst3",
         { { "link", 1.0f }, { "peak_A", 0.0f }, { "threshold_A", velmarThreshold }, { "gate_A", velmarGate } });
    add ("Velmar Twin, both gates closing (gate -10 dBu, rate 2 s)", "gates in their closing ramp most of the time",
         "vst3",
         { { "link", 0.0f },
           { "gate_A", -10.0f },
           { "gate_B", -10.0f },
           { "gateRate_A", 2.0f },
           { "gateRate_B", 2.0f } });
    add ("Velmar Twin, mono track, peak, gate on", "one channel", "vst3",
         { { "threshold_A", velmarThreshold }, { "gate_A", velmarGate } }, true);

    add ("SWH SC3", "side-chain compressor only", "http://plugin.org.uk/swh-plugins/sc3",
         { { "Threshold level (dB)", -20.0f },
           { "Ratio (1:n)", 4.0f },
           { "Attack time (ms)", 3.0f },
           { "Release time (ms)", 150.0f } });
    add ("SWH SC4", "compressor only", "http://plugin.org.uk/swh-plugins/sc4",
         { { "RMS/peak", 1.0f },
           { "Threshold level (dB)", -20.0f },
           { "Ratio (1:n)", 4.0f },
           { "Attack time (ms)", 3.0f },
           { "Release time (ms)", 150.0f } });
    add ("SWH gate", "gate only, mono", "http://plugin.org.uk/swh-plugins/gate", { { "Threshold (dB)", -50.0f } },
         true);
    add ("x42 dpl", "limiter only", "http://gareus.org/oss/lv2/dpl#stereo", { { "Threshold", -20.0f } });
    add ("x42 darc", "compressor only", "http://gareus.org/oss/lv2/darc#stereo",
         { { "Threshold", -20.0f }, { "Ratio", 4.0f }, { "Attack Time", 0.003f }, { "Release Time", 0.15f } });
    add ("Calf Gate", "gate only", "http://calf.sourceforge.net/plugins/Gate",
         { { "Threshold", 0.00316f }, { "Attack", 3.0f }, { "Release", 150.0f } });
    add ("Calf Compressor", "compressor only", "http://calf.sourceforge.net/plugins/Compressor",
         { { "Threshold", 0.1f }, { "Ratio", 4.0f }, { "Attack", 3.0f }, { "Release", 150.0f } });
    add ("LSP Limiter", "limiter only", "http://lsp-plug.in/plugins/lv2/limiter_stereo", { { "Threshold", 0.1f } });
    add ("LSP Gate", "gate only", "http://lsp-plug.in/plugins/lv2/gate_stereo", { { "Curve threshold", 0.00316f } });
    add ("LSP Compressor", "compressor only", "http://lsp-plug.in/plugins/lv2/compressor_stereo",
         { { "Attack threshold", 0.1f }, { "Ratio", 4.0f }, { "Attack time", 3.0f }, { "Release time", 150.0f } });
    add ("ZamGateX2", "gate only", "urn:zamaudio:ZamGateX2",
         { { "Threshold", -50.0f }, { "Attack", 3.0f }, { "Release", 150.0f } });
    return rows;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : (v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]));
}

int run (const juce::StringArray& args)
{
    int rounds = 3, passes = 5;
    double seconds = 60.0;
    juce::String only;
    for (int i = 0; i + 1 < args.size(); ++i)
    {
        if (args[i] == "--rounds")
            rounds = juce::jlimit (1, 50, args[i + 1].getIntValue());
        if (args[i] == "--passes")
            passes = juce::jlimit (1, 100, args[i + 1].getIntValue());
        if (args[i] == "--seconds")
            seconds = juce::jlimit (1.0, 600.0, args[i + 1].getDoubleValue());
        if (args[i] == "--only")
            only = args[i + 1];
    }

    const auto loadBefore = loadAverage();
    const juce::File vst3 (VELMAR_VST3_BUNDLE);
    velmar::hosting::PluginHost host;
    juce::LV2PluginFormat lv2;

    const auto wanted = juce::StringArray::fromTokens (only, ",", "");
    const auto isWanted = [&wanted] (const Row& row) {
        if (wanted.isEmpty() || row.label == "host copy only")
            return true;
        for (const auto& text : wanted)
            if (row.label.containsIgnoreCase (text.trim()))
                return true;
        return false;
    };

    auto rows = makeRows();
    std::vector<Row*> live;
    for (auto& row : rows)
        if (isWanted (row) && load (row, host, lv2, vst3))
            live.push_back (&row);

    const auto signal = makeSignal (4, seconds, 12);
    juce::AudioBuffer<float> out (2, signal.getNumSamples());

    // One untimed pass first: page faults, lazy set-up in the plug-ins, caches.
    for (auto* row : live)
        timeRow (*row, signal, out, 1);

    for (int round = 0; round < rounds; ++round)
        for (auto* row : live)
            row->nsPerSampleChannel.push_back (timeRow (*row, signal, out, passes));
    const auto loadAfter = loadAverage();

    std::printf ("%d rounds of %d passes over %.0f s of a seeded signal with level steps; 48 kHz, %d-sample blocks, "
                 "stereo unless marked; process CPU time; load average before %s, after %s\n\n",
                 rounds, passes, seconds, blockSize, loadBefore.toRawUTF8(), loadAfter.toRawUTF8());
    std::printf ("| plug-in | what it does | ns / sample / channel (median) | range over rounds | settings |\n");
    std::printf ("|---|---|---|---|---|\n");
    std::stable_sort (live.begin(), live.end(), [] (const Row* a, const Row* b) {
        return median (a->nsPerSampleChannel) < median (b->nsPerSampleChannel);
    });
    for (auto* row : live)
    {
        const auto [lo, hi] = std::minmax_element (row->nsPerSampleChannel.begin(), row->nsPerSampleChannel.end());
        std::printf ("| %s | %s | %.2f | %.2f – %.2f | %s |\n", row->label.toRawUTF8(), row->what.toRawUTF8(),
                     median (row->nsPerSampleChannel), *lo, *hi,
                     row->applied.isEmpty() ? "—" : row->applied.toRawUTF8());
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    return run (args);
}
