#include "RenderJob.h"

#include "Interruption.h"
#include "LevelReport.h"
#include "ParameterCatalogue.h"
#include "Presets.h"
#include "ProgressBar.h"
#include "core/ParameterTable.h"

#include <iostream>

namespace velmar::render
{
namespace
{
constexpr int blockSize = 512;

// Long enough for several ticks of the plug-in's slowest relevant timer (the link gang's 33 ms)
// and for the host side's deferred parameter refresh.
constexpr int settleMilliseconds = 150;

juce::AudioChannelSet channelSet (int numChannels)
{
    return numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

juce::String channelsName (int numChannels)
{
    return numChannels == 1 ? "mono" : "stereo";
}

juce::String seconds (double s)
{
    return juce::String (s, 2) + " s";
}

bool isOn (const std::map<juce::String, juce::String>& saved, const juce::String& id)
{
    const auto found = saved.find (id);
    return found != saved.end() && found->second.getFloatValue() > 0.5f;
}

juce::Result interrupted()
{
    return juce::Result::fail ("interrupted; no output written, and an existing output file is left as it was");
}
} // namespace

RenderJob::RenderJob (RenderOptions opts) : options (std::move (opts)) {}

RenderJob::~RenderJob() = default;

juce::File RenderJob::defaultPluginBundle()
{
    const juce::File folders[] = { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3"),
                                   juce::File ("/usr/local/lib/vst3"), juce::File ("/usr/lib/vst3") };
    for (const auto& folder : folders)
        if (const auto installed = folder.getChildFile ("Velmar Twin.vst3"); installed.exists())
            return installed;
    return juce::File (VELMAR_BUILT_BUNDLE);
}

void RenderJob::warn (const juce::String& message)
{
    std::cerr << programName() << ": warning: " << message << std::endl;
}

void RenderJob::start()
{
    if (options.listPresets)
        return finish (listPresetsOnly());

    for (auto step : { &RenderJob::checkInputs, &RenderJob::findBundle, &RenderJob::loadPlugin,
                       &RenderJob::applyStartingPoint })
        if (auto result = (this->*step)(); result.failed())
            return finish (result);

    afterSettling ([this] { return applySettings(); },
                   [this] { afterSettling ([this] { return render(); }, [this] { finish (juce::Result::ok()); }); });
}

void RenderJob::afterSettling (std::function<juce::Result()> step, std::function<void()> next)
{
    juce::Timer::callAfterDelay (settleMilliseconds, [this, step = std::move (step), next = std::move (next)]
    {
        if (interruptingSignal() != 0)
            return finish (interrupted());
        if (auto result = step(); result.failed())
            return finish (result);
        next();
    });
}

void RenderJob::finish (const juce::Result& result)
{
    if (finished)
        return;
    finished = true;

    if (result.failed())
        std::cerr << programName() << ": " << result.getErrorMessage() << std::endl;

    const auto signal = interruptingSignal();
    exitCode = result.wasOk() ? 0 : (signal != 0 ? exitCodeForSignal (signal) : 1);

    // The instance goes while the message loop and the module are still up.
    if (plugin != nullptr)
        plugin->releaseResources();
    plugin.reset();

    juce::MessageManager::getInstance()->stopDispatchLoop();
}

juce::Result RenderJob::checkInputs()
{
    juce::String error;

    if (options.rendersDemo())
        input = SignalSource::demo();
    else if (input = SignalSource::open (options.input, "input", error); input == nullptr)
        return juce::Result::fail (error);

    if (options.sidechain != juce::File())
    {
        if (sidechain = SignalSource::open (options.sidechain, "side-chain", error); sidechain == nullptr)
            return juce::Result::fail (error);

        if (sidechain->getSampleRate() != input->getSampleRate())
            return juce::Result::fail ("side-chain " + options.sidechain.getFullPathName() + " runs at "
                                       + juce::String (sidechain->getSampleRate()) + " Hz but the "
                                       + (options.rendersDemo() ? "demo" : "input") + " at "
                                       + juce::String (input->getSampleRate()) + " Hz; resample one of them");
    }

    if (options.state != juce::File())
        if (auto read = state.read (options.state); read.failed())
            return read;

    for (const auto& [other, role] : { std::pair { options.input, "input" },
                                       std::pair { options.sidechain, "side-chain" },
                                       std::pair { options.state, "state file" } })
        if (other != juce::File() && isSameFile (options.output, other))
            return juce::Result::fail ("output " + options.output.getFullPathName() + " is the same file as the "
                                       + role + "; write the output somewhere else");

    if (auto chosen = chooseOutputFormat (options.output, *input, outputFormat); chosen.failed())
        return chosen;

    return juce::Result::ok();
}

juce::Result RenderJob::findBundle()
{
    bundle = options.plugin != juce::File() ? options.plugin : defaultPluginBundle();
    if (! bundle.exists())
        return juce::Result::fail ("no plug-in at " + bundle.getFullPathName()
                                   + (options.plugin != juce::File()
                                          ? juce::String()
                                          : juce::String ("; install it (./scripts/install.sh or the .deb) or give --plugin PATH")));
    return juce::Result::ok();
}

juce::Result RenderJob::listPresetsOnly()
{
    if (auto found = findBundle(); found.failed())
        return found;

    juce::String error;
    plugin = host.load (bundle, 48000.0, blockSize, error);
    if (plugin == nullptr)
        return juce::Result::fail ("cannot load " + bundle.getFullPathName() + ": " + error);

    std::cout << listPresets (*plugin) << std::flush;
    return juce::Result::ok();
}

juce::Result RenderJob::loadPlugin()
{
    juce::String error;
    plugin = host.load (bundle, input->getSampleRate(), blockSize, error);
    if (plugin == nullptr)
        return juce::Result::fail ("cannot load " + bundle.getFullPathName() + ": " + error);

    const auto& d = host.lastDescription();
    pluginDescription = d.name + " " + d.version + " (" + bundle.getFullPathName() + ")";

    for (const auto& info : parameterCatalogue())
        if (hosting::findParameter (*plugin, info.id) == nullptr)
            return juce::Result::fail (bundle.getFullPathName() + " has no parameter '" + info.id
                                       + "'; is it Velmar Twin?");

    auto layout = plugin->getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return juce::Result::fail (d.name + " has no audio input or output");

    layout.inputBuses.getReference (0) = channelSet (input->getNumChannels());
    layout.outputBuses.getReference (0) = channelSet (input->getNumChannels());

    if (layout.inputBuses.size() > 1)
        layout.inputBuses.getReference (1) = sidechain != nullptr ? channelSet (sidechain->getNumChannels())
                                                                  : juce::AudioChannelSet::disabled();
    else if (sidechain != nullptr)
        return juce::Result::fail (d.name + " has no side-chain input");

    if (! plugin->setBusesLayout (layout))
        return juce::Result::fail (d.name + " does not accept " + channelsName (input->getNumChannels()) + " audio"
                                   + (sidechain != nullptr ? " with a " + channelsName (sidechain->getNumChannels())
                                                                 + " side-chain"
                                                           : juce::String()));

    plugin->setNonRealtime (true);
    plugin->setRateAndBufferSizeDetails (input->getSampleRate(), blockSize);
    plugin->prepareToPlay (input->getSampleRate(), blockSize);
    return juce::Result::ok();
}

juce::Result RenderJob::applyStartingPoint()
{
    if (options.state != juce::File())
        if (auto applied = state.applyTo (*plugin); applied.failed())
            return applied;

    if (options.preset.isNotEmpty())
    {
        auto applied = applyPreset (*plugin, options.preset, presetWarnings);
        for (const auto& line : presetWarnings)
            warn (line);
        return applied;
    }

    return juce::Result::ok();
}

juce::Result RenderJob::applySettings()
{
    // The host passes its parameter changes to the plug-in's processor with the next audio block;
    // deliver the preset's now, so that a program change arriving late cannot undo a --set.
    flushPendingChanges();

    for (const auto& setting : options.settings)
    {
        juce::String plain;
        if (auto checked = checkSetting (setting, plain); checked.failed())
            return checked;
        if (auto applied = applyPlainValue (*plugin, setting.id, plain); applied.failed())
            return applied;
    }

    return juce::Result::ok();
}

void RenderJob::flushPendingChanges()
{
    juce::AudioBuffer<float> silence (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()),
                                      blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (silence, midi);
}

void RenderJob::warnAboutIgnoredSettings (const std::map<juce::String, juce::String>& saved)
{
    const auto linked = isOn (saved, ids::link);
    const auto external = isOn (saved, ids::scExternal);
    juce::StringArray alreadyWarned;

    // What the user asked for last wins; earlier --set values for the same parameter never reach
    // the audio anyway.
    std::map<juce::String, juce::String> asked;
    for (const auto& setting : options.settings)
        asked[setting.id] = setting.value;

    for (const auto& [id, value] : asked)
    {
        const auto* info = findParameterInfo (id);
        if (! linked || info == nullptr || ! info->followsChannelAWhenLinked())
            continue;

        juce::String plain;
        if (checkSetting ({ id, value }, plain).failed())
            continue;

        const auto found = saved.find (id);
        const auto now = found != saved.end() ? found->second.getFloatValue() : plain.getFloatValue();
        const auto tolerance = 1.0e-4f * (info->range.max - info->range.min);
        if (std::abs (now - plain.getFloatValue()) <= tolerance)
        {
            // The link moves channel A along with it, as turning B's knob on the panel does.
            const auto partner = info->idOnChannel (0);
            if (asked.count (partner) == 0)
                warn (id + "=" + value + " also sets " + partner + ": Stereo Link is on, so the channels move together; "
                      "add --set link=off to set channel B on its own");
            continue;
        }

        auto* parameter = hosting::findParameter (*plugin, id);
        const auto shown = parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String (now);
        warn (id + "=" + value + " has no effect: Stereo Link is on, so channel B follows channel A (" + id + " is "
              + shown + "); add --set link=off to set channel B on its own");
        alreadyWarned.add (id);
    }

    // In RMS mode the detector's timing is fixed, so the attack and release knobs do nothing.
    for (int c = 0; c < 2; ++c)
    {
        const auto peak = params::channelId (ids::peak, c);
        if (isOn (saved, peak) || saved.find (peak) == saved.end())
            continue;
        for (const auto control : { ids::attack, ids::release })
        {
            const juce::String id = params::channelId (control, c);
            if (asked.count (id) > 0 && ! alreadyWarned.contains (id))
                warn (id + "=" + asked[id] + " has no effect: channel " + juce::String (c == 0 ? "A" : "B")
                      + " detects in RMS mode (" + juce::String (peak) + "=off), whose timing is fixed");
        }
    }

    if (sidechain != nullptr && ! external)
        warn ("the side-chain " + options.sidechain.getFileName()
              + " is not used: Side-Chain External is off, so each channel keys from its own input; add --set scExternal=on");

    if (sidechain == nullptr && external)
        warn ("Side-Chain External is on but no --sidechain file is given: the compressors key from silence and do "
              "not compress; add --sidechain FILE or --set scExternal=off");

    if (sidechain != nullptr && external && sidechain->getLength() < input->getLength())
        warn ("the side-chain " + options.sidechain.getFileName() + " (" + seconds (sidechain->getSeconds())
              + ") is shorter than the " + (options.rendersDemo() ? juce::String ("demo") : juce::String ("input"))
              + " (" + seconds (input->getSeconds()) + "); the compressors key from silence for the last "
              + seconds (input->getSeconds() - sidechain->getSeconds()));
}

juce::String RenderJob::describeSettings (const std::map<juce::String, juce::String>& saved)
{
    juce::StringArray changed;
    for (const auto& info : parameterCatalogue())
        if (auto* parameter = hosting::findParameter (*plugin, info.id))
        {
            const auto found = saved.find (info.id);
            const auto value = found != saved.end() ? parameter->getValueForText (found->second) : parameter->getValue();
            if (std::abs (value - parameter->getDefaultValue()) > 1.0e-4f)
                changed.add (info.id + "=" + parameter->getText (value, 64));
        }

    juce::String text;
    if (options.state != juce::File())
        text << "state " << options.state.getFileName() << ", ";
    if (options.preset.isNotEmpty())
        text << "preset \"" << options.preset << "\", ";
    text << (changed.isEmpty() ? juce::String ("every parameter at its default")
                               : "changed from default: " + changed.joinIntoString (", "));
    return text;
}

juce::Result RenderJob::render()
{
    flushPendingChanges();
    const auto saved = readSavedParameterValues (*plugin);
    const auto settings = describeSettings (saved);
    warnAboutIgnoredSettings (saved);

    // Start the audio from a clean slate: the flush blocks above must leave no trace in the
    // detectors, as in a DAW that starts playback from the top.
    const auto rate = input->getSampleRate();
    plugin->releaseResources();
    plugin->prepareToPlay (rate, blockSize);

    const auto numChannels = input->getNumChannels();
    const auto length = input->getLength();
    const auto latency = (juce::int64) juce::jmax (0, plugin->getLatencySamples());
    const auto sidechainChannel = sidechain != nullptr ? plugin->getChannelIndexInProcessBlockBuffer (true, 1, 0) : -1;

    OutputFile output;
    if (auto opened = output.open (options.output, *outputFormat, rate, numChannels, input->getSampleFormat(),
                                   input->getMetadata());
        opened.failed())
        return opened;

    if (output.droppedMetadata())
        warn (options.output.getFileName() + " is written without the input's metadata (markers, loops, descriptions): "
              "the renderer writes " + input->getSampleFormat().describe() + " " + output.getFormatName()
              + " files as audio alone");

    juce::AudioBuffer<float> buffer (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels(),
                                                 numChannels),
                                     blockSize);
    juce::AudioBuffer<float> dry (numChannels, blockSize);
    std::vector<std::vector<int>> codes, dryCodes;
    juce::MidiBuffer midi;
    LevelReport report (numChannels, rate);
    ProgressBar progress (length, input->getSeconds());

    const auto readFailure = [] (const juce::String& role, juce::int64 position) {
        return juce::Result::fail ("reading the " + role + " failed at sample " + juce::String (position));
    };

    // A plug-in with latency delays its output; run on past the end by that much and drop as
    // much from the front, so the output lines up with the input as a DAW would compensate it.
    for (juce::int64 position = 0; position < length + latency; position += blockSize)
    {
        if (interruptingSignal() != 0)
            return interrupted();

        const auto n = (int) juce::jmin ((juce::int64) blockSize, length + latency - position);
        buffer.clear();

        if (! input->read (buffer, 0, position, n, &codes))
            return readFailure ("input", position);
        if (sidechain != nullptr && ! sidechain->read (buffer, sidechainChannel, position, n))
            return readFailure ("side-chain", position);

        if (latency == 0)
            for (int c = 0; c < numChannels; ++c)
                dry.copyFrom (c, 0, buffer, c, 0, n);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        plugin->processBlock (block, midi);
        midi.clear();

        const auto outStart = position - latency;
        const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, -outStart);
        const auto count = (int) juce::jmin ((juce::int64) (n - skip), length - (outStart + skip));
        if (count <= 0)
            continue;

        if (latency > 0 && ! input->read (dry, 0, outStart + skip, count, &dryCodes))
            return readFailure ("input", outStart + skip);

        juce::AudioBuffer<float> wet (block.getArrayOfWritePointers(), numChannels, skip, count);
        report.add (dry, wet, count);

        const auto* inputCodes = latency > 0 ? &dryCodes : &codes;
        if (! output.write (wet, 0, count, inputCodes->empty() ? nullptr : inputCodes, latency > 0 ? 0 : skip))
            return juce::Result::fail ("cannot write " + options.output.getFullPathName() + " (disk full?)");

        progress.update (outStart + skip + count);
    }

    progress.finish();

    if (interruptingSignal() != 0)
        return interrupted();

    if (auto committed = output.commit(); committed.failed())
        return committed;

    // On stderr, so that they reach the user with -q and never land in a captured report.
    for (const auto& line : report.clipWarnings (! output.getSampleFormat().isFloat))
        warn (line);

    if (! options.quiet)
    {
        juce::String text;
        text << pluginDescription << "\n"
             << "input:      " << input->describe() << "\n";
        if (sidechain != nullptr)
            text << "side-chain: " << sidechain->describe() << "\n";
        text << "output:     " << options.output.getFullPathName() << ": " << output.getFormatName() << ", "
             << output.getSampleFormat().describe() << "\n"
             << "settings:   " << settings << "\n"
             << report.toText();
        std::cout << text << std::flush;
    }

    return juce::Result::ok();
}
} // namespace velmar::render
