#include "RenderJob.h"

#include "LevelReport.h"
#include "ParameterCatalogue.h"
#include "Presets.h"
#include "ProgressBar.h"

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
} // namespace

RenderJob::RenderJob (RenderOptions opts) : options (std::move (opts)) {}

RenderJob::~RenderJob() = default;

juce::File RenderJob::defaultPluginBundle()
{
    const auto installed = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                               .getChildFile (".vst3")
                               .getChildFile ("Velmar Twin.vst3");
    return installed.exists() ? installed : juce::File (VELMAR_BUILT_BUNDLE);
}

void RenderJob::start()
{
    for (auto step : { &RenderJob::checkInputs, &RenderJob::loadPlugin, &RenderJob::applyStartingPoint })
        if (auto result = (this->*step)(); result.failed())
            return finish (result);

    afterSettling ([this] { return applySettings(); },
                   [this] { afterSettling ([this] { return render(); }, [this] { finish (juce::Result::ok()); }); });
}

void RenderJob::afterSettling (std::function<juce::Result()> step, std::function<void()> next)
{
    juce::Timer::callAfterDelay (settleMilliseconds, [this, step = std::move (step), next = std::move (next)]
    {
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
        std::cerr << "velmar_render: " << result.getErrorMessage() << std::endl;

    exitCode = result.wasOk() ? 0 : 1;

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

    bundle = options.plugin != juce::File() ? options.plugin : defaultPluginBundle();
    if (! bundle.exists())
        return juce::Result::fail ("no plug-in at " + bundle.getFullPathName()
                                   + (options.plugin != juce::File() ? juce::String()
                                                                     : juce::String ("; build it or give --plugin PATH")));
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
        return applyPreset (*plugin, options.preset);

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

juce::String RenderJob::describeSettings()
{
    const auto saved = readSavedParameterValues (*plugin);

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
    const auto settings = describeSettings();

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
    if (auto opened = output.open (options.output, *outputFormat, rate, numChannels, input->getBitsPerSample(),
                                   input->getMetadata());
        opened.failed())
        return opened;

    juce::AudioBuffer<float> buffer (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels(),
                                                 numChannels),
                                     blockSize);
    juce::AudioBuffer<float> dry (numChannels, blockSize);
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
        const auto n = (int) juce::jmin ((juce::int64) blockSize, length + latency - position);
        buffer.clear();

        if (! input->read (buffer, 0, position, n))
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

        if (latency > 0 && ! input->read (dry, 0, outStart + skip, count))
            return readFailure ("input", outStart + skip);

        juce::AudioBuffer<float> wet (block.getArrayOfWritePointers(), numChannels, skip, count);
        report.add (dry, wet, count);

        if (! output.write (wet, 0, count))
            return juce::Result::fail ("cannot write " + options.output.getFullPathName() + " (disk full?)");

        progress.update (outStart + skip + count);
    }

    progress.finish();

    if (auto committed = output.commit(); committed.failed())
        return committed;

    if (! options.quiet)
    {
        juce::String text;
        text << pluginDescription << "\n"
             << "input:      " << input->describe() << "\n";
        if (sidechain != nullptr)
            text << "side-chain: " << sidechain->describe() << "\n";
        text << "output:     " << options.output.getFullPathName() << ": " << output.getFormatName() << ", "
             << output.getBitsPerSample() << "-bit\n"
             << "settings:   " << settings << "\n"
             << report.toText (! (output.getFormatName() == "WAV" && output.getBitsPerSample() == 32));
        std::cout << text << std::flush;
    }

    return juce::Result::ok();
}
} // namespace velmar::render
