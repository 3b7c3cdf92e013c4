// What the open editor costs while audio plays, as a host sees it: the built VST3 loaded through
// the framework's own hosting, a drum-like signal processed in real time on an audio thread of its
// own (both channels compressing and gating), and the editor in a window of the host's on the
// display (run it under xvfb-run). It reports the CPU the process spends outside the audio thread
// with the editor closed, open while the input is silent (meters still), and open while the
// meters move, each over the same stretch of time.
//
//   xvfb-run -a build/bench/velmar_editor_bench [--seconds 15] [--rounds 1] [--scale 1.0]

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "DemoSignal.h"
#include "hosting/PluginHost.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

// Plays the demo pattern through the plug-in in real time, one block per block period, looping;
// silent input on request. Nothing here touches the message thread.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p), source (velmar::render::makeDemoSignal())
    {
        buffer.setSize (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

    void setSilent (bool silent) { silentInput = silent; }

    double cpuSeconds() const
    {
        clockid_t clock {};
        pthread_getcpuclockid (const_cast<std::thread&> (thread).native_handle(), &clock);
        return ::cpuSeconds (clock);
    }

private:
    void run()
    {
        const auto period = std::chrono::duration<double> ((double) blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();
        int position = 0;
        juce::MidiBuffer midi;

        while (running)
        {
            buffer.clear();
            if (! silentInput)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, source, ch, position, blockSize);
            position = (position + blockSize) % (source.getNumSamples() - blockSize);
            plugin.processBlock (buffer, midi);

            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioPluginInstance& plugin;
    juce::AudioBuffer<float> source, buffer;
    std::atomic<bool> running { true }, silentInput { false };
    std::thread thread;
};

struct Options
{
    double seconds = 15.0;
    double scale = 1.0;
    int rounds = 1;
};

Options parse (const juce::StringArray& args)
{
    Options o;
    for (int i = 0; i + 1 < args.size(); ++i)
    {
        if (args[i] == "--seconds")
            o.seconds = juce::jmax (1.0, args[i + 1].getDoubleValue());
        else if (args[i] == "--scale")
            o.scale = juce::jlimit (0.6, 1.6, args[i + 1].getDoubleValue());
        else if (args[i] == "--rounds")
            o.rounds = juce::jlimit (1, 20, args[i + 1].getIntValue());
    }
    return o;
}

// Runs `f` on the message thread and waits for it.
void onMessageThread (std::function<void()> f)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync ([&f, &done] {
        f();
        done.signal();
    });
    done.wait();
}

// In plain units, read by the plug-in's own text-to-value conversion, as a host's text entry is.
void setPlain (juce::AudioPluginInstance& plugin, const juce::String& id, float plain)
{
    auto* p = velmar::hosting::findParameter (plugin, id);
    if (p == nullptr)
    {
        std::fprintf (stderr, "the plug-in has no parameter %s\n", id.toRawUTF8());
        std::exit (1);
    }
    p->setValueNotifyingHost (p->getValueForText (juce::String (plain)));
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    const auto n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

int runBench (const Options& options)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        std::fprintf (stderr, "no display: run under xvfb-run -a\n");
        return 1;
    }
    velmar::hosting::installLenientX11ErrorHandler();

    const juce::File bundle (juce::SystemStats::getEnvironmentVariable ("VELMAR_VST3_BUNDLE", VELMAR_VST3_BUNDLE));
    velmar::hosting::PluginHost host;
    juce::String error;
    auto plugin = host.load (bundle, sampleRate, blockSize, error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }

    // Hits well over the threshold and a gate that closes on the floor between them, so the
    // ladders, the gate lamps and their cross-fades all move.
    for (const juce::String ch : { "_A", "_B" })
    {
        setPlain (*plugin, "threshold" + ch, -20.0f);
        setPlain (*plugin, "gate" + ch, -45.0f);
    }
    plugin->prepareToPlay (sampleRate, blockSize);

    const char* const names[] = { "editor closed, signal playing", "editor open, silence (meters still)",
                                  "editor open, meters moving" };
    std::vector<double> percent[3], added[3];
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool opened = true;

    std::thread control ([&] {
        AudioThread audio (*plugin);

        // CPU outside the audio thread over `seconds` of wall-clock time, in % of one core.
        const auto measure = [&audio, &options] {
            const auto wall0 = juce::Time::getMillisecondCounterHiRes();
            const auto process0 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID), audio0 = audio.cpuSeconds();
            std::this_thread::sleep_for (std::chrono::duration<double> (options.seconds));
            const auto process1 = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID), audio1 = audio.cpuSeconds();
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - wall0) * 0.001;
            return 100.0 * ((process1 - process0) - (audio1 - audio0)) / wall;
        };
        const auto settle = [] (double seconds) {
            std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
        };

        // Each round measures the three situations back to back, so that a change in the
        // machine's load between rounds shows as a spread instead of a false difference.
        for (int round = 0; round < options.rounds && opened; ++round)
        {
            settle (2.0);
            const auto closed = measure();

            onMessageThread ([&] {
                editor.reset (plugin->createEditorIfNeeded());
                if (editor == nullptr)
                {
                    opened = false;
                    return;
                }
                editor->addToDesktop (0);
                editor->setVisible (true);
                if (options.scale != 1.0)
                    editor->setSize (juce::roundToInt (1656.0 * options.scale),
                                     juce::roundToInt (271.0 * options.scale));
            });
            if (! opened)
                break;

            // Long enough for the meters to fall to rest after the last hit.
            audio.setSilent (true);
            settle (3.0);
            const auto silent = measure();

            audio.setSilent (false);
            settle (1.0);
            const auto moving = measure();

            onMessageThread ([&] { editor.reset(); });

            const double results[] = { closed, silent, moving };
            for (int i = 0; i < 3; ++i)
            {
                percent[i].push_back (results[i]);
                added[i].push_back (results[i] - closed);
            }
        }
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });

    juce::MessageManager::getInstance()->runDispatchLoop();
    control.join();
    plugin->releaseResources();

    if (! opened)
    {
        std::fprintf (stderr, "the plug-in made no editor\n");
        return 1;
    }

    std::printf ("editor at scale %.2f, %d round(s) of %.0f s per situation, %d-sample blocks at %.0f Hz\n",
                 options.scale, options.rounds, options.seconds, blockSize, sampleRate);
    std::printf ("CPU outside the audio thread, %% of one core (median of the rounds, then lowest and highest)\n");
    std::printf ("%-38s %8s %17s %12s\n", "situation", "median", "range", "vs closed");
    for (int i = 0; i < 3; ++i)
    {
        const auto [lo, hi] = std::minmax_element (percent[i].begin(), percent[i].end());
        std::printf ("%-38s %8.2f %8.2f - %6.2f %+12.2f\n", names[i], median (percent[i]), *lo, *hi, median (added[i]));
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    return runBench (parse (args));
}
