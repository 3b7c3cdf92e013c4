#pragma once

#include "FuzzSupport.h"
#include "plugin/PluginProcessor.h"

namespace velmar::fuzz
{
// One processor for the whole run, as building one per input would cost more than the input.
// Its user preset folder is private, and every input starts from the same saved state.
class PluginFixture
{
public:
    PluginFixture() : config ("velmar-fuzz-config-")
    {
        setenv ("XDG_CONFIG_HOME", config.folder.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<velmar::VelmarTwinAudioProcessor>();
        processor->getStateInformation (initialState);
        for (auto* p : processor->getParameters())
            params.push_back (dynamic_cast<juce::RangedAudioParameter*> (p));
    }

    void reset() { processor->setStateInformation (initialState.getData(), (int) initialState.getSize()); }

    juce::File presetFolder() const { return processor->getPresetManager().getFolder(); }

    std::vector<float> values() const
    {
        std::vector<float> v;
        for (auto* p : params)
            v.push_back (p->getValue());
        return v;
    }

    // Every parameter must hold a legal normalised value, whatever was read.
    void checkValues (const juce::String& after) const
    {
        for (auto* p : params)
            if (const auto v = p->getValue(); ! (v >= 0.0f && v <= 1.0f))
                fail (after + " left " + p->getParameterID() + " at " + juce::String (v));

        const auto& manager = processor->getPresetManager();
        if (manager.currentEntry() == nullptr)
            fail (after + " left the current preset at " + juce::String (manager.getCurrent()));
    }

    // A saved state must give every parameter a value. Restores read the first entry of an ID;
    // later duplicates are foreign data the tree keeps, like unknown IDs.
    void checkSaved (const juce::MemoryBlock& blob) const
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        if (xml == nullptr)
            return fail ("the plug-in's own save does not unwrap");

        for (auto* p : params)
        {
            const auto* child = xml->getChildByAttribute ("id", p->getParameterID());
            if (child == nullptr || ! child->hasAttribute ("value"))
                fail ("the save holds no value for " + p->getParameterID());
        }
    }

    // Finds the parameter whose value differs, for a readable failure.
    juce::String firstDifference (const std::vector<float>& a, const std::vector<float>& b) const
    {
        for (size_t i = 0; i < params.size(); ++i)
            if (std::abs (a[i] - b[i]) > 1.0e-6f)
                return params[i]->getParameterID() + " " + juce::String (a[i]) + " vs " + juce::String (b[i]);
        return {};
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ScratchFolder config;
    std::unique_ptr<velmar::VelmarTwinAudioProcessor> processor;
    std::vector<juce::RangedAudioParameter*> params;
    juce::MemoryBlock initialState;
};
} // namespace velmar::fuzz
