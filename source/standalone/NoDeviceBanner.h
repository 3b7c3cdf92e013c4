#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmar::standalone
{
// A strip across the top of the window while no audio device is open, saying so and how to
// choose one; a click opens the settings. It goes as soon as a device opens.
class NoDeviceBanner : public juce::Component, private juce::ChangeListener
{
public:
    NoDeviceBanner (juce::AudioDeviceManager&, std::function<void()> openSettings);
    ~NoDeviceBanner() override;

    static constexpr int height = 26;
    static inline const juce::String message {
        "No audio device is open: choose one under Options > Audio/MIDI Settings (click here)"
    };

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Spans the top of whatever it is placed in, as the window is resized.
    void parentSizeChanged() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void update();

    juce::AudioDeviceManager& devices;
    std::function<void()> openSettings;
};
} // namespace velmar::standalone
