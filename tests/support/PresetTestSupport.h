#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/PresetManager.h"

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

namespace velmar::test
{
// A private $XDG_CONFIG_HOME for one test, set before anything resolves the preset folder and put
// back afterwards.
class ScopedConfigHome
{
public:
    ScopedConfigHome()
    {
        if (const char* old = std::getenv ("XDG_CONFIG_HOME"))
            previous = old;
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("velmar-config-" + juce::Uuid().toString());
        root.createDirectory();
        setenv ("XDG_CONFIG_HOME", root.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedConfigHome()
    {
        if (previous)
            setenv ("XDG_CONFIG_HOME", previous->c_str(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
        root.deleteRecursively();
    }

    juce::File presets() const
    {
        return root.getChildFile ("Orrowell").getChildFile ("Velmar Twin").getChildFile ("Presets");
    }

    // Writes a file straight into the preset folder, as a user copying presets in would.
    juce::File put (const juce::String& fileName, const juce::String& text) const
    {
        presets().createDirectory();
        auto file = presets().getChildFile (fileName);
        file.replaceWithText (text);
        return file;
    }

    juce::File root;

private:
    std::optional<std::string> previous;
};

// What the host hears from the parameters: value changes and gesture edges, by parameter ID.
class ParameterEvents : private juce::AudioProcessorParameter::Listener
{
public:
    struct Event
    {
        juce::String id;
        char kind; // 'b' gesture begins, 'v' value, 'e' gesture ends
        float value;

        bool operator== (const Event& o) const
        {
            return id == o.id && kind == o.kind && std::abs (value - o.value) < 1e-6f;
        }
    };

    explicit ParameterEvents (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* param : processor.getParameters())
            param->addListener (this);
    }

    ~ParameterEvents() override
    {
        for (auto* param : processor.getParameters())
            param->removeListener (this);
    }

    std::vector<Event> events;

    juce::StringArray changedIds() const
    {
        juce::StringArray ids;
        for (const auto& e : events)
            if (e.kind == 'v')
                ids.addIfNotAlreadyThere (e.id);
        return ids;
    }

    int gestures() const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == 'b' ? 1 : 0;
        return n;
    }

private:
    juce::String idOf (int index) const
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        return p != nullptr ? p->getParameterID() : juce::String();
    }

    void parameterValueChanged (int index, float value) override { events.push_back ({ idOf (index), 'v', value }); }
    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ({ idOf (index), starting ? 'b' : 'e', 0.0f });
    }

    juce::AudioProcessor& processor;
};

inline std::ostream& operator<< (std::ostream& os, const ParameterEvents::Event& e)
{
    return os << e.id << ' ' << e.kind << ' ' << e.value;
}

// Index of the listed entry with this name and kind, or -1.
inline int entryIndex (const velmar::PresetManager& presets, const juce::String& name, bool isUser)
{
    const auto& entries = presets.getEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name && entries[i].isFactory != isUser)
            return (int) i;
    return -1;
}
} // namespace velmar::test
