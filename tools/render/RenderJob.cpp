/*
 * Runs one render: it reads an input file (or the demo signal), passes it through the hosted
 * plug-in and writes the output file. start() runs checkInputs, loadPlugin and applyStartingPoint
 * on the message thread, then uses after() timers to apply the --set values, wait for the stereo
 * link to act and prepare the audio. Only then does it start a dedicated thread running
 * processAudio. poll(), called on the message thread, joins that thread once audioDone is set and
 * finishes with completeAudio's result. finish() runs at most once: it fills the outcome and drops
 * the plug-in, the output, the input and the side-chain.
 */
#include "RenderJob.h"

#include "AudioFormats.h"
#include "Interruption.h"
#include "LevelPlot.h"
#include "ParameterCatalogue.h"
#include "Presets.h"
#include "model/ParameterTable.h"
#include "presets/PresetFile.h"

namespace velmar::render
{
namespace
{
// Every prepareToPlay call and every processBlock call in this file uses this fixed block size.
constexpr int blockSize = 512;

juce::AudioChannelSet channelSet (int numChannels)
{
    // Any channel count other than 1 is asked for as stereo.
    return numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

juce::String channelsName (int numChannels) { return numChannels == 1 ? "mono" : "stereo"; }

juce::String seconds (double s) { return juce::String (s, 2) + " s"; }

bool isOn (const std::map<juce::String, juce::String>& saved, const juce::String& id)
{
    const auto found = saved.find (id);
    // A missing id counts as off, and only a saved value above 0.5 counts as on.
    return found != saved.end() && found->second.getFloatValue() > 0.5f;
}

// The range's own mapping, for a value the plug-in's saved state does not hold.
double plainFromNormalised (const ranges::Range& range, float normalised)
{
    // Worked numbers: on a logarithmic range from 20 to 20000, a normalised 0.5 gives 20 ×
    // 1000^0.5 ≈ 632. On a linear range from -40 to 20, it gives -10.
    if (range.logarithmic)
        return range.min * std::pow ((double) range.max / range.min, (double) normalised);
    return range.min + (double) normalised * (range.max - range.min);
}

juce::Result interrupted()
{
    return juce::Result::fail ("interrupted; no output written, and an existing output file is left as it was");
}
} // namespace

RenderJob::RenderJob (const RenderOptions& shared, JobTarget t, std::function<void (const juce::String&)> w,
                      std::function<void()> finished)
    : options (shared), target (std::move (t)), warn (std::move (w)), onFinished (std::move (finished))
{
    outcome.target = target;
    outcome.name = target.name();
}

RenderJob::~RenderJob()
{
    *alive = false;
    // The audio thread captures this, so it is joined before the members it reads are destroyed.
    if (audioThread.joinable())
        audioThread.join();
    if (plugin != nullptr)
        plugin->releaseResources();
    plugin.reset();
}

juce::File RenderJob::defaultPluginBundle()
{
    // The user's own VST3 folder comes first, then the two system folders. The first one holding
    // the bundle wins; otherwise the path fixed at build time is used.
    const juce::File folders[] = {
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3"),
        juce::File ("/usr/local/lib/vst3"), juce::File ("/usr/lib/vst3")
    };
    for (const auto& folder : folders)
        if (const auto installed = folder.getChildFile ("Velmar Twin.vst3"); installed.exists())
            return installed;
    return juce::File (VELMAR_BUILT_BUNDLE);
}

juce::Result RenderJob::locateBundle (const juce::File& asked, juce::File& bundle)
{
    // A path given with --plugin is never replaced by the default. The install hint appears only
    // when the default was used and not found.
    bundle = asked != juce::File() ? asked : defaultPluginBundle();
    if (! bundle.exists())
        return juce::Result::fail (
            "no plug-in at " + bundle.getFullPathName()
            + (asked != juce::File()
                   ? juce::String()
                   : juce::String ("; install it (./scripts/install.sh or the .deb) or give --plugin PATH")));
    return juce::Result::ok();
}

double RenderJob::getProgress() const noexcept
{
    const auto total = totalSamples.load();
    // samplesDone counts output samples written, so progress reads 0 until prepareAudio sets
    // totalSamples and stays within 0 to 1.
    return total > 0 ? juce::jlimit (0.0, 1.0, (double) samplesDone.load() / (double) total) : 0.0;
}

void RenderJob::start()
{
    // A name that cannot be decoded fails before any file is opened or any plug-in is loaded.
    if (target.undecodableName.isNotEmpty())
        return finish (juce::Result::fail (undecodableNameError ("input", target.undecodableName)));

    // A signal during a long step (reading a header, counting a FLAC file's samples) cuts its
    // reading short, which may make a file look damaged: the signal is the reason to give.
    for (auto step : { &RenderJob::checkInputs, &RenderJob::loadPlugin, &RenderJob::applyStartingPoint })
    {
        // The signal is checked before the result, so a step that failed because the signal cut
        // its reading short is reported as an interruption.
        const auto result = (this->*step)();
        if (interruptingSignal() != 0)
            return finish (interrupted());
        if (result.failed())
            return finish (result);
    }

    // The settings go in once the link has re-read what the load set, the audio starts once the
    // link has acted on the settings; without a load or a setting the link acts on, at once.
    const auto loaded = options.state != juce::File() || options.preset.isNotEmpty();
    // The wait applies only when a state file or preset was loaded and the --set values involve
    // the link; otherwise the settings go in at once.
    const auto wait =
        loaded && LinkSettling::settingsInvolveTheLink (options.settings) ? LinkSettling::reloadWaitMilliseconds() : 0;
    // Each stage runs through after(), so a signal, or a job destroyed in the meantime, stops the
    // chain before the next stage. The link has until longestWaitMilliseconds after the settings
    // to act before the audio is prepared anyway.
    after (wait, [this] {
        if (auto applied = applySettings(); applied.failed())
            return finish (applied);
        whenLinkHasActed (juce::Time::getMillisecondCounter() + LinkSettling::longestWaitMilliseconds, [this] {
            if (auto prepared = prepareAudio(); prepared.failed())
                return finish (prepared);
            startAudio();
        });
    });
}

void RenderJob::startAudio()
{
    // Set before the thread exists, so poll() never joins a thread that was never started.
    started = true;
    audioThread = std::thread ([this] {
        // audioResult is stored before audioDone is set, and poll() reads it only after seeing
        // audioDone.
        audioResult = processAudio();
        audioDone = true;
        onFinished();
    });
}

bool RenderJob::poll()
{
    // finished may already be set by an earlier failure, and started stays false when the chain
    // stopped before the audio.
    if (! finished && started && audioDone)
    {
        audioThread.join();
        // The output is committed only when the audio ran to the end without failure.
        finish (audioResult.failed() ? audioResult : completeAudio());
    }
    return finished;
}

void RenderJob::after (int milliseconds, std::function<void()> step)
{
    // The callback keeps only a weak reference, so a timer that fires after the job is destroyed
    // does nothing.
    const auto run = [this, guard = std::weak_ptr<bool> (alive), step = std::move (step)] {
        if (guard.expired())
            return;
        if (interruptingSignal() != 0)
            return finish (interrupted());
        step();
    };

    // With no delay the step runs at once, inside the caller, with the same guard and signal
    // check.
    if (milliseconds <= 0)
        run();
    else
        juce::Timer::callAfterDelay (milliseconds, run);
}

void RenderJob::whenLinkHasActed (juce::uint32 deadline, std::function<void()> step)
{
    // Polled once a millisecond. Reaching the deadline does not fail the render; it simply goes on
    // with the step.
    if (link.hasActed (*plugin) || juce::Time::getMillisecondCounter() >= deadline)
        return after (0, std::move (step));

    after (1, [this, deadline, step = std::move (step)] { whenLinkHasActed (deadline, step); });
}

void RenderJob::finish (const juce::Result& result)
{
    // Only the first result counts; later calls change nothing in the outcome.
    if (finished)
        return;
    finished = true;
    // onFinished is called before outcome.ok and outcome.error are filled in.
    onFinished();

    outcome.ok = result.wasOk();
    outcome.error = result.getErrorMessage();

    // The instance goes while the message loop and the module are still up; an unfinished
    // output's temporary file goes with the writer.
    if (plugin != nullptr)
        plugin->releaseResources();
    plugin.reset();
    // Replacing the OutputFile destroys its writer; by that class's rule, an uncommitted temporary
    // file is removed and the target is left untouched.
    output = OutputFile();
    input.reset();
    sidechain.reset();
}

juce::Result RenderJob::checkInputs()
{
    juce::String error;

    // Without an input file the render runs on the demo signal.
    if (target.input == juce::File())
        input = SignalSource::demo();
    else if (input = SignalSource::open (target.input, "input", error); input == nullptr)
        return juce::Result::fail (error);

    // A signal cuts the reading short, and what was read then says nothing about the file.
    if (interruptingSignal() != 0)
        return interrupted();

    inputSeconds = input->getSeconds();
    outcome.inputDescription = input->describe();
    if (input->isCutShort())
        warn (input->cutShortWarning());

    if (options.sidechain != juce::File())
    {
        if (sidechain = SignalSource::open (options.sidechain, "side-chain", error); sidechain == nullptr)
            return juce::Result::fail (error);
        if (interruptingSignal() != 0)
            return interrupted();

        // The rates must match exactly; the side-chain is never resampled.
        if (sidechain->getSampleRate() != input->getSampleRate())
            return juce::Result::fail ("side-chain " + options.sidechain.getFullPathName() + " runs at "
                                       + juce::String (sidechain->getSampleRate()) + " Hz but the "
                                       + (target.input == juce::File() ? "demo" : "input") + " at "
                                       + juce::String (input->getSampleRate()) + " Hz; resample one of them");
        outcome.sidechainDescription = sidechain->describe();
        if (sidechain->isCutShort())
            warn ("side-chain " + sidechain->cutShortWarning());
    }

    if (options.state != juce::File())
        if (auto read = state.read (options.state); read.failed())
            return read;

    // isSameFile also sees through relative parts and links, so an output that would overwrite the
    // input, the side-chain or the state file is refused before anything is written.
    for (const auto& [other, role] :
         { std::pair { target.input, "input" }, std::pair { options.sidechain, "side-chain" },
           std::pair { options.state, "state file" } })
        if (other != juce::File() && isSameFile (target.output, other))
            return juce::Result::fail ("output " + target.output.getFullPathName() + " is the same file as the " + role
                                       + "; write the output somewhere else");

    // The output format is fixed here from the extension and the input, before the plug-in is
    // loaded, so a bad extension fails early.
    if (auto chosen = chooseOutputFormat (target.output, *input, outputChoice); chosen.failed())
        return chosen;

    if (target.plot != juce::File())
    {
        // The plot's name and folder are checked now rather than after the audio has been
        // rendered.
        if (! target.plot.hasFileExtension ("png"))
            return juce::Result::fail ("--plot " + target.plot.getFullPathName()
                                       + ": the picture is a PNG file; end the name in .png");
        if (! target.plot.getParentDirectory().isDirectory())
            return juce::Result::fail ("cannot write " + target.plot.getFullPathName() + ": folder "
                                       + target.plot.getParentDirectory().getFullPathName() + " does not exist");
    }

    return locateBundle (options.plugin, bundle);
}

juce::Result RenderJob::loadPlugin()
{
    juce::String error;
    // The plug-in is loaded at the input's sample rate, which the side-chain was already checked
    // to share.
    plugin = host.load (bundle, input->getSampleRate(), blockSize, error);
    if (plugin == nullptr)
        return juce::Result::fail ("cannot load " + bundle.getFullPathName() + ": " + error);

    const auto& d = host.lastDescription();
    outcome.pluginDescription = d.name + " " + d.version + " (" + bundle.getFullPathName() + ")";

    // Every catalogue identifier must be present; otherwise this bundle is not the plug-in the
    // catalogue describes, and --set ids would miss.
    for (const auto& info : parameterCatalogue())
        if (hosting::findParameter (*plugin, info.id) == nullptr)
            return juce::Result::fail (bundle.getFullPathName() + " has no parameter '" + info.id
                                       + "'; is it Velmar Twin?");

    auto layout = plugin->getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return juce::Result::fail (d.name + " has no audio input or output");

    // The main input and output buses take the input's channel count, as mono or stereo.
    layout.inputBuses.getReference (0) = channelSet (input->getNumChannels());
    layout.outputBuses.getReference (0) = channelSet (input->getNumChannels());

    // A second input bus is used as the side-chain and is disabled when no side-chain file was
    // given. A side-chain with no second bus fails.
    if (layout.inputBuses.size() > 1)
        layout.inputBuses.getReference (1) =
            sidechain != nullptr ? channelSet (sidechain->getNumChannels()) : juce::AudioChannelSet::disabled();
    else if (sidechain != nullptr)
        return juce::Result::fail (d.name + " has no side-chain input");

    if (! plugin->setBusesLayout (layout))
        return juce::Result::fail (d.name + " does not accept " + channelsName (input->getNumChannels()) + " audio"
                                   + (sidechain != nullptr
                                          ? " with a " + channelsName (sidechain->getNumChannels()) + " side-chain"
                                          : juce::String()));

    // The plug-in is switched to offline processing and told the rate and block size before it is
    // prepared.
    plugin->setNonRealtime (true);
    plugin->setRateAndBufferSizeDetails (input->getSampleRate(), blockSize);
    plugin->prepareToPlay (input->getSampleRate(), blockSize);
    return juce::Result::ok();
}

juce::Result RenderJob::applyStartingPoint()
{
    // The state file goes in first and a preset on top of it, so when both are given the preset's
    // values win.
    if (options.state != juce::File())
        if (auto applied = state.applyTo (*plugin); applied.failed())
            return applied;

    if (options.preset.isNotEmpty())
    {
        auto applied = applyPreset (*plugin, options.preset, presetWarnings);
        // Preset warnings are passed on even when applying the preset fails.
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
        // Each setting is checked and converted to plain text just before it is applied; the first
        // bad one stops the render.
        if (auto checked = checkSetting (setting, plain); checked.failed())
            return checked;
        const auto* parameter = hosting::findParameter (*plugin, setting.id);
        // The value before the change is handed to the link, which uses it in hasActed() to wait
        // for the link's reaction.
        const auto before = parameter != nullptr ? parameter->getValue() : 0.0f;
        if (auto applied = applyPlainValue (*plugin, setting.id, plain); applied.failed())
            return applied;
        // link.recordSetting records the value from before this change.
        link.recordSetting (*plugin, setting.id, before);
    }

    // And the settings too, all in one call on this thread. Left to the first audio block, they
    // would land on the audio thread one by one while the stereo link's gang ticks on this one:
    // on a busy machine a tick could see channel A's new value while a link this command turns
    // off was still on, and copy it onto channel B.
    flushPendingChanges();
    return juce::Result::ok();
}

void RenderJob::flushPendingChanges()
{
    // One channel for every input and output bus, side-chain included, so processBlock gets
    // silence on all of them.
    juce::AudioBuffer<float> silence (
        juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (silence, midi);
}

void RenderJob::warnAboutIgnoredSettings (const std::map<juce::String, juce::String>& saved)
{
    // Link and side-chain source are read from the plug-in's saved values after the flush, not
    // from the command line.
    const auto linked = isOn (saved, ids::link);
    const auto external = isOn (saved, ids::scExternal);
    juce::StringArray alreadyWarned;

    // What the user asked for last wins; earlier --set values for the same parameter never reach
    // the audio anyway.
    std::map<juce::String, juce::String> asked;
    // A later --set for the same id overwrites an earlier one here.
    for (const auto& setting : options.settings)
        asked[setting.id] = setting.value;

    for (const auto& [id, value] : asked)
    {
        const auto* info = findParameterInfo (id);
        // Only channel B's ganged controls matter here, and only while the link is on.
        if (! linked || info == nullptr || ! info->followsChannelAWhenLinked())
            continue;

        juce::String plain;
        if (checkSetting ({ id, value }, plain).failed())
            continue;

        const auto found = saved.find (id);
        // When the saved state lacks the id, the asked value stands in for it, which leads to the
        // "also sets" branch below.
        const auto now = found != saved.end() ? found->second.getFloatValue() : plain.getFloatValue();
        // Worked number: for a range of -40 to 20 the tolerance is 0.006.
        const auto tolerance = 1.0e-4f * (info->range.max - info->range.min);
        // B kept the asked value, so the link carried it over to A as well; this is worth a note
        // only if the user did not set A.
        if (std::abs (now - plain.getFloatValue()) <= tolerance)
        {
            // The link moves channel A along with it, as turning B's knob on the panel does.
            const auto partner = info->idOnChannel (0);
            if (asked.count (partner) == 0)
                warn (id + "=" + value + " also sets " + partner
                      + ": Stereo Link is on, so the channels move together; "
                        "add --set link=off to set channel B on its own");
            continue;
        }

        auto* parameter = hosting::findParameter (*plugin, id);
        const auto shown = parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String (now);
        warn (id + "=" + value + " has no effect: Stereo Link is on, so channel B follows channel A (" + id + " is "
              + shown + "); add --set link=off to set channel B on its own");
        // Remembered so that the RMS warning below does not repeat a setting already reported as
        // having no effect.
        alreadyWarned.add (id);
    }

    // In RMS mode the detector's timing is fixed, so the attack and release knobs do nothing.
    for (int c = 0; c < 2; ++c)
    {
        const auto peak = params::channelId (ids::peak, c);
        // Skipped when peak detection is on, or when the saved state does not hold the switch at
        // all.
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

    // Side-chain warnings follow the saved scExternal value after the settings: a file that goes
    // unused, or a keyed input with no file.
    if (sidechain != nullptr && ! external)
        warn ("the side-chain " + options.sidechain.getFileName()
              + " is not used: Side-Chain External is off, so each channel keys from its own input; add --set "
                "scExternal=on");

    if (sidechain == nullptr && external)
        warn ("Side-Chain External is on but no --sidechain file is given: the compressors key from silence and do "
              "not compress; add --sidechain FILE or --set scExternal=off");

    // Lengths are compared in samples, which is meaningful because both run at the same rate.
    if (sidechain != nullptr && external && sidechain->getLength() < input->getLength())
        warn ("the side-chain " + options.sidechain.getFileName() + " (" + seconds (sidechain->getSeconds())
              + ") is shorter than the "
              + (target.input == juce::File() ? juce::String ("demo") : juce::String ("input")) + " ("
              + seconds (input->getSeconds()) + "); the compressors key from silence for the last "
              + seconds (input->getSeconds() - sidechain->getSeconds()));
}

void RenderJob::describeSettings (const std::map<juce::String, juce::String>& saved)
{
    juce::StringArray changed;
    for (const auto& info : parameterCatalogue())
        if (auto* parameter = hosting::findParameter (*plugin, info.id))
        {
            const auto found = saved.find (info.id);
            // A saved value is converted by the plug-in's own text-to-value conversion; otherwise
            // the live normalised value is used.
            const auto value =
                found != saved.end() ? parameter->getValueForText (found->second) : parameter->getValue();
            const auto text = parameter->getText (value, 64);
            // A parameter counts as changed when its normalised value differs from the default by
            // more than 1e-4.
            if (std::abs (value - parameter->getDefaultValue()) > 1.0e-4f)
                changed.add (info.id + "=" + text);

            // The saved plain value is taken as it is; otherwise it is derived from the range.
            // Switches are reported as exactly 0 or 1.
            const auto plain =
                found != saved.end() ? found->second.getDoubleValue() : plainFromNormalised (info.range, value);
            outcome.parameters.push_back (
                { info.id, info.range.isSwitch ? (plain > 0.5 ? 1.0 : 0.0) : plain, text, info.range.isSwitch });
        }

    juce::String text;
    if (options.state != juce::File())
        text << "state " << options.state.getFileName() << ", ";
    if (options.preset.isNotEmpty())
        text << "preset \"" << options.preset << "\", ";
    text << (changed.isEmpty() ? juce::String ("every parameter at its default")
                               : "changed from default: " + changed.joinIntoString (", "));
    outcome.settingsText = text;
}

juce::Result RenderJob::prepareAudio()
{
    // One more flush, so the saved values read next include every setting and any change the link
    // made.
    flushPendingChanges();
    const auto saved = readSavedParameterValues (*plugin);
    describeSettings (saved);
    warnAboutIgnoredSettings (saved);

    // Start the audio from a clean slate: the flush blocks above must leave no trace in the
    // detectors, as in a DAW that starts playback from the top.
    const auto rate = input->getSampleRate();
    // Re-preparing resets the plug-in's internal state, so none of the silent flush blocks carries
    // over into the rendered audio.
    plugin->releaseResources();
    plugin->prepareToPlay (rate, blockSize);

    // Metadata travels only within its own format; another format's writer would read its keys
    // differently, or not at all.
    const auto sameFormat = outputChoice.format == input->getFormat();
    // Comparing the format pointers decides whether the input's metadata is passed to the writer.
    const auto& metadata = sameFormat ? input->getMetadata() : juce::StringPairArray();
    if (auto opened = output.open (target.output, *outputChoice.format, rate, input->getNumChannels(),
                                   outputChoice.sampleFormat, metadata);
        opened.failed())
        return opened;

    // Warns both when the writer dropped metadata it was given and when the input's metadata was
    // held back because the formats differ.
    if (output.droppedMetadata() || (! sameFormat && carriesMetadata (input->getMetadata())))
        warn (target.output.getFileName()
              + " is written without the input's metadata (markers, loops, descriptions): "
                "the renderer writes "
              + outputChoice.sampleFormat.describe() + " " + output.getFormatName() + " files as audio alone"
              + (sameFormat ? juce::String() : " when the input is in another format"));

    if (outputChoice.reduced)
        warn (target.output.getFileName() + " is written as " + outputChoice.sampleFormat.describe() + " "
              + output.getFormatName() + ", which holds fewer bits than the input's "
              + input->getSampleFormat().describe() + "; write WAV or AIFF to keep them");

    outcome.outputFormat = output.getFormatName();
    outcome.outputSampleFormat = outputChoice.sampleFormat;
    outcome.seconds = input->getSeconds();
    outcome.declaredSeconds = input->getDeclaredSeconds();
    outcome.cutShort = input->isCutShort();
    outcome.sampleRate = rate;
    outcome.numChannels = input->getNumChannels();
    outcome.report = std::make_unique<LevelReport> (input->getNumChannels(), rate, target.plot != juce::File());
    // totalSamples is set last; until now getProgress() reports 0.
    totalSamples = input->getLength();
    return juce::Result::ok();
}

// On the job's own audio thread: nothing here touches the message thread's objects.
juce::Result RenderJob::processAudio()
{
    const auto numChannels = input->getNumChannels();
    const auto length = input->getLength();
    // A negative latency is treated as none.
    const auto latency = (juce::int64) juce::jmax (0, plugin->getLatencySamples());
    // The side-chain goes into the buffer channel of input bus 1, channel 0; -1 when there is no
    // side-chain.
    const auto sidechainChannel = sidechain != nullptr ? plugin->getChannelIndexInProcessBlockBuffer (true, 1, 0) : -1;

    // Wide enough for every bus and for the input's channels, whichever is widest.
    juce::AudioBuffer<float> buffer (
        juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels(), numChannels), blockSize);
    juce::AudioBuffer<float> dry (numChannels, blockSize);
    std::vector<std::vector<int>> codes, dryCodes;
    // Input codes are collected only when the output format can keep them.
    auto* codesWanted = outputChoice.keepsCodes ? &codes : nullptr;
    auto* dryCodesWanted = outputChoice.keepsCodes ? &dryCodes : nullptr;
    juce::MidiBuffer midi;
    auto& report = *outcome.report;

    // A read that failed during a signal is reported as an interruption, not as a damaged file.
    const auto readFailure = [this] (const juce::String& role, juce::int64 position) {
        if (interruptingSignal() != 0)
            return interrupted();
        const auto& file = role == "input" ? target.input : options.sidechain;
        return juce::Result::fail ("reading the " + role + " " + file.getFullPathName() + " failed at sample "
                                   + juce::String (position) + " (removed or changed while it was rendered?)");
    };

    // A plug-in with latency delays its output; run on past the end by that much and drop as
    // much from the front, so the output lines up with the input as a DAW would compensate it.
    for (juce::int64 position = 0; position < length + latency; position += blockSize)
    {
        if (interruptingSignal() != 0)
            return interrupted();

        // Worked number: with length 1000 and latency 100, the blocks start at 0, 512 and 1024 and
        // hold 512, 512 and 76 samples.
        const auto n = (int) juce::jmin ((juce::int64) blockSize, length + latency - position);
        buffer.clear();

        if (! input->read (buffer, 0, position, n, codesWanted))
            return readFailure ("input", position);
        if (sidechain != nullptr && ! sidechain->read (buffer, sidechainChannel, position, n))
            return readFailure ("side-chain", position);

        // Without latency, the dry signal is copied before processBlock overwrites the buffer in
        // place.
        if (latency == 0)
            for (int c = 0; c < numChannels; ++c)
                dry.copyFrom (c, 0, buffer, c, 0, n);

        // A view of the first n samples that shares the buffer's memory, so the plug-in sees a
        // block of exactly n samples.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        plugin->processBlock (block, midi);
        midi.clear();

        // Same example: block 0 has outStart -100, skip 100 and count 412; block 512 has count
        // 512; block 1024 has outStart 924 and count 76. Together they give 1000 output samples,
        // each lined up with its input sample.
        const auto outStart = position - latency;
        const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, -outStart);
        const auto count = (int) juce::jmin ((juce::int64) (n - skip), length - (outStart + skip));
        // A block made up only of the latency lead-in writes nothing.
        if (count <= 0)
            continue;

        // With latency, the dry signal and its codes are read again at the output's position, so
        // the report and the kept codes match the delayed wet samples.
        if (latency > 0 && ! input->read (dry, 0, outStart + skip, count, dryCodesWanted))
            return readFailure ("input", outStart + skip);

        // Starts at skip and keeps only the input's channels; any extra bus channels are not
        // written.
        juce::AudioBuffer<float> wet (block.getArrayOfWritePointers(), numChannels, skip, count);
        report.add (dry, wet, count);

        const auto& inputCodes = latency > 0 ? dryCodes : codes;
        // With latency, dryCodes were read starting at the output position, so their offset is 0.
        // Without latency, the codes cover the whole block, so they are offset by skip.
        if (! output.write (wet, 0, count, inputCodes.empty() ? nullptr : &inputCodes, latency > 0 ? 0 : skip))
            return juce::Result::fail ("cannot write " + target.output.getFullPathName() + " (disk full?)");

        // Progress counts output samples written so far.
        samplesDone = outStart + skip + count;
    }

    // A signal that arrives after the last block still fails the render, so nothing is committed.
    return interruptingSignal() != 0 ? interrupted() : juce::Result::ok();
}

juce::Result RenderJob::completeAudio()
{
    // A failed commit returns before the clip and plot work below is done.
    if (auto committed = output.commit(); committed.failed())
        return committed;

    // On stderr, so that they reach the user with -q and never land in a captured report.
    const auto fixedPoint = ! outcome.outputSampleFormat.isFloat;
    for (const auto& line : outcome.report->clipWarnings (fixedPoint))
        warn (line);
    for (const auto& line : outcome.report->nonFiniteWarnings (fixedPoint))
        warn (line);

    if (target.plot != juce::File())
    {
        const auto written =
            writeLevelPlot (*outcome.report, outcome.name + " through " + presetfile::productName, target.plot);
        // The level history is dropped once the plot has been written, whether or not writing it
        // succeeded.
        outcome.report->dropHistory();
        return written;
    }

    return juce::Result::ok();
}
} // namespace velmar::render
