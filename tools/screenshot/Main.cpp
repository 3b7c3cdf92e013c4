// Draws the editor at scale 1 on a real processor, with a preset loaded and a few meters lit, and
// writes it as a PNG. The picture comes from the same components the plug-in shows, so it cannot
// drift from the product; no window is opened.

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "plugin/SessionState.h"

#include <iostream>

namespace
{
int run (const juce::File& output)
{
    velmar::VelmarTwinAudioProcessor processor;

    // A preset that compresses and gates, so the picture shows a panel in use.
    const auto& entries = processor.getPresetManager().getEntries();
    for (int i = 0; i < (int) entries.size(); ++i)
        if (entries[(size_t) i].name == "Kick Gate & Punch")
            processor.getPresetManager().load (i);

    // What the audio thread would publish in the middle of a loud passage: A pumping hard,
    // B lighter, A's gate open and B's closing.
    processor.getMeterFeed().channels[0].gainReductionDb = 11.0f;
    processor.getMeterFeed().channels[1].gainReductionDb = 5.0f;
    processor.getMeterFeed().channels[0].gateGain = 1.0f;
    processor.getMeterFeed().channels[1].gateGain = 0.25f;

    velmar::session::setScale (processor.getParameterState().state, 1.0);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* panel = dynamic_cast<velmar::VelmarTwinAudioProcessorEditor*> (editor.get());
    if (panel == nullptr)
        return 1;
    panel->tick (0.0f);

    const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);
    output.getParentDirectory().createDirectory();
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "velmar_screenshot: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << ": " << image.getWidth() << " x " << image.getHeight() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: velmar_screenshot <output.png>\n";
        return 2;
    }

    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));
    // The processor reads the user preset folder; a scratch one keeps the picture to factory presets.
    const auto scratch = juce::File::createTempFile ("velmar-screenshot");
    scratch.createDirectory();
    setenv ("XDG_CONFIG_HOME", scratch.getFullPathName().toRawUTF8(), 1);

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        result = run (output);
    }
    scratch.deleteRecursively();
    return result;
}
