// Loads the built bundles as a DAW does and watches every process call for work that has no place
// on an audio thread: allocating, freeing, or taking a mutex. The counting is done by
// RealtimeCounter.c, which has to be preloaded (LD_PRELOAD) so that it stands in front of the C
// library for the plug-in's module, the framework's hosting and the C++ runtime alike; this
// program arms it on its audio thread only for the duration of each processBlock call, so what
// the host does around a call (filling buffers, automation, locking the callback lock) is not
// counted, while everything inside it is, charged to the plug-in's module (its code and the
// framework's wrapper compiled into it) or to the host's side of the call (the framework's
// hosting) by the first module on the call's stack that is not the C or C++ runtime.
//
// Each case loads a fresh instance (a DAW's new track), sets the bus layout, prepares at 48 kHz
// with 512-sample blocks, runs one warm-up block uncounted (so that set-up a hosting layer does
// once, on its first call, is not taken for work every call does), then two seconds of seeded
// noise at changing levels. A case fails if the plug-in allocated or freed inside any call; locks
// are printed, not judged: the framework's wrappers take their callback lock inside each call by
// design. The host's side is printed too, so that a change there shows.
//
// Usage: LD_PRELOAD=/path/to/libvelmar_rt_counter.so velmar_realtime_check BUNDLE.vst3 [BUNDLE.lv2]
// Prints one line per case and a summary; exits non-zero if a case failed.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "hosting/PluginHost.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

namespace juce
{
// The framework is built without modal loops; the host's messages are dispatched one at a time.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double secondsPerCase = 2.0;
constexpr int blocksPerCase = (int) (secondsPerCase * sampleRate) / blockSize;

using Set = juce::AudioChannelSet;

// The preloaded counter's controls. Its counts belong to the calling thread.
struct Counter
{
    void (*arm) (int) = nullptr;
    void (*watch) (const char*) = nullptr;
    void (*read) (int, unsigned long long*, unsigned long long*, unsigned long long*) = nullptr;
    void (*reset)() = nullptr;

    bool find()
    {
        arm = reinterpret_cast<decltype (arm)> (dlsym (RTLD_DEFAULT, "velmar_rt_arm"));
        watch = reinterpret_cast<decltype (watch)> (dlsym (RTLD_DEFAULT, "velmar_rt_watch"));
        read = reinterpret_cast<decltype (read)> (dlsym (RTLD_DEFAULT, "velmar_rt_read"));
        reset = reinterpret_cast<decltype (reset)> (dlsym (RTLD_DEFAULT, "velmar_rt_reset"));
        return arm != nullptr && watch != nullptr && read != nullptr && reset != nullptr;
    }
};

Counter counter;

struct Counts
{
    unsigned long long allocations = 0, frees = 0, locks = 0;
};

// The plug-in's counts (its module's calls), or the rest of the process's.
Counts readCounts (bool ofPlugin)
{
    Counts c;
    counter.read (ofPlugin ? 1 : 0, &c.allocations, &c.frees, &c.locks);
    return c;
}

// The counter is loaded, but is it in front of the allocator? One known allocation, release and
// lock, counted on this thread, say so. Through volatile pointers so the compiler keeps the pair.
bool counterSeesCalls()
{
    static void* (*volatile allocate) (size_t) = std::malloc;
    static void (*volatile release) (void*) = std::free;
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;

    counter.watch ("");
    counter.reset();
    counter.arm (1);
    release (allocate (16));
    pthread_mutex_lock (&mutex);
    pthread_mutex_unlock (&mutex);
    counter.arm (0);
    const auto seen = readCounts (false);
    counter.reset();
    return seen.allocations == 1 && seen.frees == 1 && seen.locks == 1;
}

struct Case
{
    const char* name;
    Set main, key;
    std::vector<std::pair<const char*, float>> settings = {}; // normalised, set before the warm-up
    const char* automated = nullptr; // a parameter the host moves before every block
    bool bypassed = false; // the host bypasses the plug-in (processBlockBypassed)
    bool programsAndStates = false; // program changes and state restores while audio runs
};

// The plug-in's default layout (stereo with its stereo side-chain) unless a case is about layouts.
const std::vector<Case> cases = {
    { "stereo", Set::stereo(), Set::disabled() },
    { "stereo with stereo side-chain keying", Set::stereo(), Set::stereo(), { { "scExternal", 1.0f } } },
    { "mono", Set::mono(), Set::disabled() },
    { "automated threshold_A", Set::stereo(), Set::stereo(), {}, "threshold_A" },
    { "automated link", Set::stereo(), Set::stereo(), {}, "link" },
    { "automated peak_A (detector)", Set::stereo(), Set::stereo(), {}, "peak_A" },
    { "automated power", Set::stereo(), Set::stereo(), {}, "power" },
    { "automated scExternal", Set::stereo(), Set::stereo(), {}, "scExternal" },
    { "power off", Set::stereo(), Set::stereo(), { { "power", 0.0f } } },
    { "bypassed", Set::stereo(), Set::stereo(), {}, nullptr, true },
    { "program changes and state restores meanwhile", Set::stereo(), Set::stereo(), {}, nullptr, false, true },
};

// Seeded noise on four channels (main pair, then the side-chain's), in level steps held for a
// quarter of a second: loud passages the compressor works on, quiet ones under the gates, and the
// steps between. The side-chain's steps are shifted against the main pair's.
juce::AudioBuffer<float> makeSignal()
{
    static constexpr float stepsDb[] = { -6.0f, -60.0f, -12.0f, -30.0f, -3.0f, -70.0f, -18.0f, -45.0f };
    const int length = blocksPerCase * blockSize;
    const int hold = (int) (0.25 * sampleRate);
    juce::AudioBuffer<float> signal (4, length);
    juce::Random random (20240611);
    for (int ch = 0; ch < signal.getNumChannels(); ++ch)
        for (int i = 0; i < length; ++i)
        {
            const auto step = (size_t) ((i / hold + ch) % (int) std::size (stepsDb));
            signal.setSample (ch, i,
                              juce::Decibels::decibelsToGain (stepsDb[step]) * (2.0f * random.nextFloat() - 1.0f));
        }
    return signal;
}

// What the host writes to an automated parameter before block `block`: switches flip every eight
// blocks, continuous controls sweep.
float automationValue (juce::AudioProcessorParameter& parameter, int block)
{
    if (parameter.isBoolean() || parameter.getNumSteps() == 2)
        return (float) ((block / 8) % 2);
    return 0.5f + 0.45f * (float) std::sin (0.15 * block);
}

void runMessagesUntil (const std::function<bool()>& done)
{
    while (! done())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

void runMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    runMessagesUntil ([end] { return juce::Time::getMillisecondCounter() >= end; });
}

struct Outcome
{
    juce::String error; // the case could not run
    bool skipped = false; // the host offers no such layout
    juce::String note;
    int calls = 0;
    Counts plugin, host;
};

// The audio thread: the blocks of one case, each process call armed. Keeps going past the case's
// length while `keepGoing` holds, so concurrent work never meets a stopped instance.
void playAudio (juce::AudioPluginInstance& plugin, const Case& c, juce::AudioProcessorParameter* automated,
                const juce::AudioBuffer<float>& signal, const std::atomic<bool>& keepGoing,
                std::atomic<int>& blocksDone, Outcome& outcome)
{
    juce::AudioBuffer<float> io (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                 blockSize);
    juce::MidiBuffer midi;
    const int inputs = plugin.getTotalNumInputChannels();
    const int signalBlocks = signal.getNumSamples() / blockSize;
    counter.reset();

    // Block 0 is the warm-up, uncounted.
    for (int block = 0; block <= blocksPerCase || keepGoing.load(); ++block)
    {
        io.clear();
        for (int ch = 0; ch < inputs; ++ch)
            io.copyFrom (ch, 0, signal, ch % signal.getNumChannels(), (block % signalBlocks) * blockSize, blockSize);
        if (automated != nullptr)
            automated->setValue (automationValue (*automated, block));

        {
            // Hosts hold the processor's callback lock around each call, as the framework's
            // AudioProcessorPlayer does; the LV2 hosting takes it to restore state.
            const juce::ScopedLock callbackLock (plugin.getCallbackLock());
            counter.arm (block > 0 ? 1 : 0);
            if (c.bypassed)
                plugin.processBlockBypassed (io, midi);
            else
                plugin.processBlock (io, midi);
            counter.arm (0);
        }
        outcome.calls += block > 0 ? 1 : 0;
        blocksDone.store (block + 1);

        // With another thread restoring state, leave it room to take the callback lock.
        if (c.programsAndStates)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    outcome.plugin = readCounts (true);
    outcome.host = readCounts (false);
}

// While audio runs: state restores on the message thread (both formats' hosting wants them there),
// and program changes; the VST3 ones from a worker thread of the host's, as hosts that send them
// from their own threads do, the LV2 ones on the message thread, where its hosting loads presets.
void changeProgramsAndStates (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& saved, bool isVst3)
{
    constexpr int rounds = 8;
    const int programs = plugin.getNumPrograms();
    const auto programFor = [programs] (int round) { return (5 + 7 * round) % programs; };

    std::thread worker;
    if (isVst3 && programs > 1)
        worker = std::thread ([&plugin, programFor] {
            for (int round = 0; round < rounds; ++round)
            {
                plugin.setCurrentProgram (programFor (round));
                std::this_thread::sleep_for (std::chrono::milliseconds (25));
            }
        });

    for (int round = 0; round < rounds; ++round)
    {
        if (! isVst3 && programs > 1)
            plugin.setCurrentProgram (programFor (round));
        runMessagesFor (12);
        plugin.setStateInformation (saved.getData(), (int) saved.getSize());
        runMessagesFor (12);
    }
    if (worker.joinable())
        worker.join();
}

Outcome runCase (velmar::hosting::PluginHost& host, const juce::File& bundle, const Case& c,
                 const juce::AudioBuffer<float>& signal)
{
    Outcome outcome;
    auto plugin = host.load (bundle, sampleRate, blockSize, outcome.error);
    if (plugin == nullptr)
        return outcome;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = { c.main, c.key };
    layout.outputBuses = { c.main };
    if (! plugin->setBusesLayout (layout))
    {
        outcome.skipped = true;
        return outcome;
    }

    for (const auto& [id, value] : c.settings)
    {
        auto* parameter = velmar::hosting::findParameter (*plugin, id);
        if (parameter == nullptr)
        {
            outcome.error = juce::String ("no parameter ") + id;
            return outcome;
        }
        parameter->setValue (value);
    }
    juce::AudioProcessorParameter* automated = nullptr;
    if (c.automated != nullptr && (automated = velmar::hosting::findParameter (*plugin, c.automated)) == nullptr)
    {
        outcome.error = juce::String ("no parameter ") + c.automated;
        return outcome;
    }
    if (c.bypassed && plugin->getBypassParameter() == nullptr)
        outcome.note = "the instance has no bypass parameter: the hosting's own pass-through ran";

    plugin->prepareToPlay (sampleRate, blockSize);

    // The state a restore brings back, captured on the message thread before audio starts.
    juce::MemoryBlock saved;
    if (c.programsAndStates)
        plugin->getStateInformation (saved);

    std::atomic<bool> keepGoing { c.programsAndStates };
    std::atomic<int> blocksDone { 0 };
    std::atomic<bool> audioFinished { false };
    std::thread audio ([&] {
        playAudio (*plugin, c, automated, signal, keepGoing, blocksDone, outcome);
        audioFinished.store (true);
    });

    // The message thread keeps dispatching throughout, as a DAW's does: the hosting passes the
    // plug-in's parameter changes on through it.
    if (c.programsAndStates)
    {
        runMessagesUntil ([&] { return blocksDone.load() > 1; });
        changeProgramsAndStates (*plugin, saved, bundle.hasFileExtension ("vst3"));
        keepGoing.store (false);
    }
    runMessagesUntil ([&] { return audioFinished.load(); });
    audio.join();

    plugin->releaseResources();
    plugin.reset();
    // Whatever the instance queued for the host is dispatched before the next one loads.
    runMessagesFor (50);
    return outcome;
}

int checkBundles (const juce::StringArray& paths)
{
    const auto signal = makeSignal();
    velmar::hosting::PluginHost host;
    int passed = 0, failed = 0;

    for (const auto& path : paths)
    {
        const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        const juce::String format = bundle.hasFileExtension ("lv2") ? "LV2" : "VST3";
        int ranHere = 0;
        // Both formats load the module from inside the bundle's folder.
        counter.watch (("/" + bundle.getFileName() + "/").toRawUTF8());

        for (const auto& c : cases)
        {
            const auto outcome = runCase (host, bundle, c, signal);
            if (outcome.skipped)
            {
                std::printf ("%s %s: skipped, the %s hosting offers no such layout\n", format.toRawUTF8(), c.name,
                             format.toRawUTF8());
                continue;
            }
            ++ranHere;
            if (outcome.error.isNotEmpty())
            {
                std::printf ("%s %s: FAILED, %s\n", format.toRawUTF8(), c.name, outcome.error.toRawUTF8());
                ++failed;
                continue;
            }

            const auto& n = outcome.plugin;
            const auto& h = outcome.host;
            const double calls = juce::jmax (1, outcome.calls);
            const bool clean = outcome.calls > 0 && n.allocations == 0 && n.frees == 0;
            std::printf ("%s %s: %d calls; plug-in: allocations %llu, frees %llu, locks per call %.2f; "
                         "host's side: allocations %llu, frees %llu, locks per call %.2f%s\n",
                         format.toRawUTF8(), c.name, outcome.calls, n.allocations, n.frees, (double) n.locks / calls,
                         h.allocations, h.frees, (double) h.locks / calls, clean ? "" : "  FAILED");
            if (outcome.note.isNotEmpty())
                std::printf ("    (%s)\n", outcome.note.toRawUTF8());
            if (clean)
                ++passed;
            else
                ++failed;
        }

        // A bundle whose every case was skipped was not checked at all.
        if (ranHere == 0)
        {
            std::printf ("%s: FAILED, no case could run on %s\n", format.toRawUTF8(),
                         bundle.getFullPathName().toRawUTF8());
            ++failed;
        }
    }

    std::printf ("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: LD_PRELOAD=libvelmar_rt_counter.so velmar_realtime_check BUNDLE...\n");
        return 2;
    }
    // Each line as it happens, so a run that stops shows how far it came.
    std::setvbuf (stdout, nullptr, _IONBF, 0);

    if (! counter.find())
    {
        std::fprintf (stderr,
                      "velmar_realtime_check: the allocation counter is not loaded; run it with "
                      "LD_PRELOAD set to the velmar_rt_counter library\n");
        return 2;
    }
    if (! counterSeesCalls())
    {
        std::fprintf (stderr,
                      "velmar_realtime_check: the allocation counter is loaded but does not see this "
                      "process's calls (is it first in LD_PRELOAD?)\n");
        return 2;
    }

    // The LV2 hosting always reads ~/.lv2 first, where an installed copy would stand in for the
    // bundle asked for, and the plug-in keeps user presets under the config folder: both go to a
    // private folder the run removes.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("velmar-realtime-check-" + juce::Uuid().toString());
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI framework;
        juce::StringArray paths;
        for (int i = 1; i < argc; ++i)
            paths.add (argv[i]);
        result = checkBundles (paths);
    }
    home.deleteRecursively();
    return result;
}
