/*
 * Shows a clickable strip only while the device manager has no current audio device. The strip
 * listens for the manager's change broadcasts and re-checks its visibility on each one. A click
 * goes to the callback given at construction. The listener is registered in the constructor and
 * removed in the destructor.
 */
#include "standalone/NoDeviceBanner.h"

namespace velmar::standalone
{
NoDeviceBanner::NoDeviceBanner (juce::AudioDeviceManager& d, std::function<void()> open)
    : devices (d), openSettings (std::move (open))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    devices.addChangeListener (this);
    // Sets the first visibility now, without waiting for a broadcast.
    update();
}

NoDeviceBanner::~NoDeviceBanner() { devices.removeChangeListener (this); }

void NoDeviceBanner::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffe8b93c));
    g.setColour (juce::Colours::black);
    // Text is 0.55 of the strip's height: 26 × 0.55 = 14.3.
    g.setFont ((float) height * 0.55f);
    g.drawFittedText (message, getLocalBounds().reduced (8, 0), juce::Justification::centredLeft, 1);
}

void NoDeviceBanner::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (0, 0, parent->getWidth(), height);
}

void NoDeviceBanner::mouseUp (const juce::MouseEvent&)
{
    // An empty callback makes the click do nothing.
    if (openSettings)
        openSettings();
}

void NoDeviceBanner::changeListenerCallback (juce::ChangeBroadcaster*) { update(); }

void NoDeviceBanner::update() { setVisible (devices.getCurrentAudioDevice() == nullptr); }
} // namespace velmar::standalone
