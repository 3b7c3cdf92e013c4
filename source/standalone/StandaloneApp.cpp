// The Standalone application's start-up: the framework's own window and audio holder, started
// only once there is a display to open them on, fitted to the screen, and saying so when no
// audio device opens.

#include "standalone/CommandLine.h"
#include "standalone/NoDeviceBanner.h"
#include "editor/WindowPlacement.h"

#include <juce_audio_plugin_client/utility/juce_CheckSettingMacros.h>
#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <iostream>

#include "ProductIdentity.h"

namespace velmar::standalone
{
namespace
{
// The editor's size at scale 1 and its scale limits, read from the product's identity rather than
// the editor's class, which would pull the whole panel into this file for four numbers.
constexpr int editorWidth = velmar::identity::panel::naturalWidth;
constexpr int editorHeight = velmar::identity::panel::naturalHeight;
constexpr float editorMinScale = velmar::identity::panel::minScale;
constexpr float editorMaxScale = velmar::identity::panel::maxScale;

juce::AudioProcessorEditor* findEditor (juce::StandaloneFilterWindow& window)
{
    if (auto* processor = window.getAudioProcessor())
        return processor->getActiveEditor();
    return nullptr;
}
} // namespace

class App : public juce::JUCEApplication
{
public:
    App()
    {
        // Where the framework's own Standalone application keeps its settings, so that an
        // existing settings file still applies.
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false);

        fitOnScreen();
        addNoDeviceBanner();
        window->setVisible (true);
    }

    void shutdown() override
    {
        banner = nullptr;
        window = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // A dialog still open gets to close first.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    // On a display narrower than the panel the window opens at a scale that fits (within the
    // editor's limits), and never where its title bar cannot be reached.
    void fitOnScreen()
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto* primary = displays.getPrimaryDisplay();
        if (primary == nullptr)
            return;

        if (auto* editor = findEditor (*window))
        {
            const auto* display = displays.getDisplayForRect (window->getBounds());
            const auto area = (display != nullptr ? display : primary)->userArea;
            const juce::Point<int> frame { window->getWidth() - editor->getWidth(),
                                           window->getHeight() - editor->getHeight() };
            const auto current = (float) editor->getWidth() / (float) editorWidth;
            const auto scale =
                scaleToFit (area, frame, { editorWidth, editorHeight }, current, editorMinScale, editorMaxScale);
            if (std::abs (scale - current) > 1.0e-3f)
            {
                editor->setSize (juce::roundToInt ((float) editorWidth * scale),
                                 juce::roundToInt ((float) editorHeight * scale));
                // The window follows its editor only later; it is placed by its new size now.
                window->setSize (editor->getWidth() + frame.x, editor->getHeight() + frame.y);
            }
        }

        juce::Array<juce::Rectangle<int>> areas;
        for (const auto& d : displays.displays)
            areas.add (d.userArea);
        window->setBounds (
            reachableBounds (window->getBounds(), areas, primary->userArea, window->getTitleBarHeight()));
    }

    void addNoDeviceBanner()
    {
        auto& devices = window->getDeviceManager();
        if (devices.getCurrentAudioDevice() == nullptr)
            std::cerr << "velmar-twin: no audio device could be opened; choose one under Options > Audio/MIDI Settings"
                      << std::endl;

        auto* content = window->getContentComponent();
        if (content == nullptr)
            return;

        banner = std::make_unique<NoDeviceBanner> (devices, [this] {
            if (window != nullptr)
                window->pluginHolder->showAudioSettingsDialog();
        });
        // Over the top of the preset strip, where it is seen first; it goes once a device opens.
        content->addChildComponent (banner.get());
        banner->parentSizeChanged();
        banner->setVisible (devices.getCurrentAudioDevice() == nullptr);
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<NoDeviceBanner> banner;
};
} // namespace velmar::standalone

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new velmar::standalone::App(); }

int main (int argc, char* argv[])
{
    if (const auto answered = velmar::standalone::answerBeforeStart (argc, argv))
        return *answered;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
