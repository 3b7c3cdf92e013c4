#include "presets/PresetManager.h"

#include <cmath>

#include "presets/PresetFile.h"

namespace velmar
{
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& s, std::vector<FactoryPreset> factory,
                              juce::String product, juce::String extension, juce::StringArray excluded)
    : state (s), applier (s, std::move (excluded)), productName (std::move (product)),
      list (std::move (factory), presetfile::userFolder (productName), std::move (extension))
{
    takeSnapshot();
}

// The selection lives here rather than on the parameter tree's root: the tree is the message
// thread's (the parameter state's timer writes into it there), while loads and restores come
// from whatever thread the host uses, and must neither race the message thread for the tree nor
// wait for it. A saved state reads the selection from here.
void PresetManager::markCurrent (const juce::String& name, bool isUser)
{
    const std::lock_guard<std::mutex> lock (crossThreadLock);
    selection = Selection { name, isUser };
}

std::optional<PresetManager::Selection> PresetManager::getSelection() const
{
    const std::lock_guard<std::mutex> lock (crossThreadLock);
    return selection;
}

void PresetManager::refresh() { list.refresh(); }

bool PresetManager::load (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) list.entries().size()))
        return false;

    const auto entry = list.entries()[(size_t) index];
    const auto values = applier.valuesOf (entry, list.factory());
    if (! values.has_value())
        return false;

    applier.apply (*values, [&] {
        list.select (index);
        markCurrent (entry.name, ! entry.isFactory);
        takeSnapshot();
    });
    return true;
}

juce::File PresetManager::fileForName (const juce::String& name) const
{
    // Joined by hand: getChildFile would read a leading '~' as someone's home folder (or, for an
    // unknown user, a path relative to the working directory), and "~name" is a legal name.
    const auto stem = juce::File::createLegalFileName (name.trim()).substring (0, maxFileStemLength);
    return juce::File (getFolder().getFullPathName() + juce::File::getSeparatorString() + stem + list.extension());
}

void PresetManager::saveUser (const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return;

    // The legal-name rule strips every separator, but the preset folder is the only place a name
    // may ever write to, so that is checked rather than assumed.
    const auto& folder = getFolder();
    const auto target = fileForName (trimmed);
    if (target.getParentDirectory() != folder)
        return;

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return;

    std::vector<std::pair<juce::String, float>> plainValues;
    for (auto* p : applier.managedParameters())
        plainValues.emplace_back (p->getParameterID(), p->convertFrom0to1 (p->getValue()));

    if (! presetfile::writeReplacing (presetfile::makeDocument (productName, trimmed, plainValues), target))
        return;

    list.refresh();
    list.select (list.indexOfFile (target));

    markCurrent (trimmed, true);
    takeSnapshot();
}

bool PresetManager::deleteUser (int index)
{
    const auto& entries = list.entries();
    if (! juce::isPositiveAndBelow (index, (int) entries.size()) || entries[(size_t) index].isFactory)
        return false;

    // The framework reports success for a file that is already gone; that is a failure here.
    const auto file = entries[(size_t) index].file;
    if (! file.existsAsFile() || ! file.deleteFile())
        return false;

    const bool deletedCurrent = index == list.currentIndex();
    list.refresh();

    // Otherwise refresh has re-found the current entry by name and kind, which keeps it in step
    // with the kind recorded in the state.
    if (deletedCurrent)
    {
        list.select (0);
        markCurrent (list.firstFactoryName(), false);
    }
    return true;
}

void PresetManager::takeSnapshot()
{
    snapshot.clear();
    for (auto* p : applier.managedParameters())
        snapshot.emplace_back (p->getParameterID(), p->getValue());
}

void PresetManager::syncFromState (const std::optional<Selection>& restored)
{
    list.refresh();
    const auto named = restored.has_value() && list.selectFirst (restored->name, restored->isUser);
    if (! named)
        list.selectFirst (list.firstFactoryName(), false);

    {
        const std::lock_guard<std::mutex> lock (crossThreadLock);
        selection = restored;
    }

    takeSnapshot();
    if (const auto* entry = list.currentEntry(); named && entry != nullptr)
    {
        if (const auto values = applier.valuesOf (*entry, list.factory()))
        {
            snapshot.clear();
            for (const auto& [p, value] : *values)
                snapshot.emplace_back (p->getParameterID(), value);
        }
    }
}

bool PresetManager::isModified() const
{
    for (const auto& [id, value] : snapshot)
        if (auto* p = state.getParameter (id))
            if (std::abs (p->getValue() - value) > 1.0e-4f)
                return true;
    return false;
}
} // namespace velmar
