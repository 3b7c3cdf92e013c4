#include "presets/PresetManager.h"

#include <cmath>

#include "presets/PresetFile.h"
#include "presets/PresetNames.h"
#include "presets/UserPresetCatalogue.h"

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
    const auto* listedEntry = list.entryAt (index);
    if (listedEntry == nullptr)
        return false;

    const auto entry = *listedEntry;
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
    const auto stem =
        juce::File::createLegalFileName (presetnames::composed (name.trim())).substring (0, maxFileStemLength);
    return juce::File (getFolder().getFullPathName() + juce::File::getSeparatorString() + stem + list.extension());
}

const PresetManager::Entry* PresetManager::presetASaveWouldReplace (const juce::String& name) const
{
    const auto& entries = list.entries();
    const auto trimmed = name.trim();
    for (const auto& entry : entries)
        if (! entry.isFactory && presetnames::same (entry.name, trimmed))
            return &entry;

    const auto target = fileForName (trimmed);
    for (const auto& entry : entries)
        if (! entry.isFactory && entry.file == target)
            return &entry;
    return nullptr;
}

juce::String PresetManager::unusedNameLike (const juce::String& name) const
{
    const auto trimmed = presetnames::composed (name.trim());
    auto candidate = trimmed;
    for (int n = 2; presetASaveWouldReplace (candidate) != nullptr || fileForName (candidate).exists(); ++n)
        candidate = trimmed + " " + juce::String (n);
    return candidate;
}

juce::Result PresetManager::saveUser (const juce::String& name)
{
    const auto trimmed = presetnames::composed (name.trim());
    if (trimmed.isEmpty())
        return juce::Result::fail ("a preset needs a name");

    // A preset of this name is replaced in its own file, whatever that file is called, so that
    // one name never lists twice.
    const auto& folder = getFolder();
    const auto* replaced = presetASaveWouldReplace (trimmed);
    const auto target = replaced != nullptr ? replaced->file : fileForName (trimmed);

    // The legal-name rule strips every separator, but the preset folder is the only place a name
    // may ever write to, so that is checked rather than assumed.
    if (target.getParentDirectory() != folder)
        return juce::Result::fail ("\"" + trimmed + "\" cannot be a file name in " + folder.getFullPathName());

    if (! folder.isDirectory())
        if (const auto created = folder.createDirectory(); created.failed())
            return juce::Result::fail ("the preset folder " + folder.getFullPathName()
                                       + " cannot be created: " + created.getErrorMessage());

    std::vector<std::pair<juce::String, float>> plainValues;
    for (auto* p : applier.managedParameters())
        plainValues.emplace_back (p->getParameterID(), p->convertFrom0to1 (p->getValue()));

    if (const auto written =
            presetfile::writeReplacing (presetfile::makeDocument (productName, trimmed, plainValues), target);
        written.failed())
        return written;

    userpresets::forget (target);
    list.refresh();
    list.select (list.indexOfFile (target));

    markCurrent (trimmed, true);
    takeSnapshot();
    return juce::Result::ok();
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
    userpresets::forget (file);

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
    // Only a user preset needs the folder: a session of many instances that name factory presets
    // restores without reading it at all.
    if (restored.has_value() && restored->isUser)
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
