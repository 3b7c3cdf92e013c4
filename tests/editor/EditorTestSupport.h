#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <vector>

namespace velmar::test
{
inline float luminance (juce::Colour c)
{
    return 0.299f * (float) c.getRed() + 0.587f * (float) c.getGreen() + 0.114f * (float) c.getBlue();
}

// The pixel under a point given in faceplate coordinates.
inline juce::Colour pixelAt (const juce::Image& image, juce::Point<float> p)
{
    return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
}

// What a component shows on its own, rendered in-process at one pixel per logical pixel.
inline juce::Image snapshot (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

// A mouse event as the framework would deliver it to `target`.
inline juce::MouseEvent mouseEvent (
    juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition,
    juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
                             downPosition, now, clicks, position != downPosition);
}

inline juce::ModifierKeys held (int modifierFlags)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | modifierFlags);
}

// Everything a host would hear from one parameter: values set and gesture begins and ends.
class HostEar : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostEar (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
    ~HostEar() override { param.removeListener (this); }

    std::vector<float> values;
    std::vector<bool> gestures; // true = begin, false = end

private:
    void parameterValueChanged (int, float v) override { values.push_back (v); }
    void parameterGestureChanged (int, bool starting) override { gestures.push_back (starting); }

    juce::AudioProcessorParameter& param;
};
} // namespace velmar::test
