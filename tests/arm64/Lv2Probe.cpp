// Loads the LV2 bundle the way an LV2 host does and runs audio through it: the framework's LV2
// hosting (its own lilv) reads the bundle's Turtle files, instantiates the module they name, and the
// probe's tone goes through the instance as through the VST3 probe's. The ARM64 build script runs
// the arm64 build of it under qemu-aarch64 on the arm64 bundle, so the LV2 module is shown to
// process for a host, not only to describe itself to the Turtle writer at build time.
// Prints what it saw and exits non-zero on any mismatch.
//
// Usage: velmar_lv2_probe "<path to Velmar Twin.lv2>"

#include <cstdlib>

#include "ProbeSignal.h"
#include "hosting/PluginHost.h"

using namespace velmar::probe;

namespace
{
void probe (const juce::File& bundle)
{
    velmar::hosting::PluginHost host;
    juce::String error;
    auto plugin = host.load (bundle, sampleRate, blockSize, error);
    check (plugin != nullptr, "LV2 instance",
           plugin != nullptr ? "created by the framework's LV2 hosting" : error.toStdString());
    if (plugin == nullptr)
        return;

    const auto& description = plugin->getPluginDescription();
    check (description.pluginFormatName == "LV2", "format", description.pluginFormatName.toStdString());
    check (description.name == "Velmar Twin", "name", description.name.toStdString());
    check (description.fileOrIdentifier == velmar::hosting::lv2PluginUri (bundle), "URI",
           description.fileOrIdentifier.toStdString());

    // The main stereo pair comes first; the side-chain inputs after it stay silent.
    const auto channels = std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    check (plugin->getMainBusNumInputChannels() == 2 && plugin->getMainBusNumOutputChannels() == 2, "main buses",
           std::to_string (plugin->getTotalNumInputChannels()) + " inputs, "
               + std::to_string (plugin->getTotalNumOutputChannels()) + " outputs");
    plugin->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    Levels levels;
    long long n = 0;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        for (int i = 0; i < blockSize; ++i, ++n)
        {
            buffer.setSample (0, i, leftSample (n));
            buffer.setSample (1, i, rightSample (n));
            levels.input (leftSample (n));
        }
        plugin->processBlock (buffer, midi);

        levels.startOutputBlock();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                levels.output (buffer.getSample (c, i));
    }
    levels.checkOutput();

    plugin->releaseResources();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: velmar_lv2_probe BUNDLE\n");
        return 2;
    }

    // Each line as it happens, so a run that stops under the emulator shows how far it came.
    std::setvbuf (stdout, nullptr, _IONBF, 0);

    // The LV2 hosting always reads ~/.lv2 first, where an installed copy of the plug-in (for another
    // architecture, even) would stand in for the bundle asked for; the plug-in's user folder goes
    // under the same private home, so the run leaves nothing behind.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("velmar-lv2-probe-" + juce::Uuid().toString());
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        const juce::ScopedJuceInitialiser_GUI framework;
        probe (juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])));
    }
    home.deleteRecursively();

    return finish();
}
