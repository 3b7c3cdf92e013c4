#include "presets/PresetManager.h"

#include <algorithm>
#include <cmath>

#include "model/XmlInput.h"
#include "presets/PresetFile.h"

namespace velmar
{
namespace
{
using presetfile::paramTag;
using presetfile::rootTag;

float defaultPlain (const juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getDefaultValue()); }

float currentPlain (const juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); }

bool moves (const juce::RangedAudioParameter& p, float normalised)
{
    return std::abs (normalised - p.getValue()) >= 1.0e-6f;
}

// Without a message manager (a tool, a test) the caller is the only thread there is: it tells the
// host and the listeners itself.
bool onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

// The document goes to a hidden sibling first and is then renamed over the target, so a crash or
// a full disk never leaves a half-written preset behind. The sibling's extension keeps a leftover
// out of the list.
bool writeReplacing (const juce::XmlElement& document, const juce::File& target)
{
    const auto pending = target.getParentDirectory().getNonexistentChildFile (".saving", ".tmp", false);
    juce::TemporaryFile temporary (target, pending);

    juce::MemoryOutputStream text;
    document.writeTo (text, {});
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (text.getData(), text.getDataSize()))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // The stream reports a short write (a full disk, a file size limit) only as a false return
    // from its buffer flush, which flush() drops; the file's length tells.
    if (temporary.getFile().getSize() != (juce::int64) text.getDataSize())
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& s, std::vector<FactoryPreset> f, juce::String product,
                              juce::String ext, juce::StringArray excluded)
    : state (s), factory (std::move (f)), productName (std::move (product)), extension (std::move (ext)),
      excludedIds (std::move (excluded)), folder (presetfile::userFolder (productName))
{
    refresh();
    takeSnapshot();
}

std::vector<juce::RangedAudioParameter*> PresetManager::managedParameters() const
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* p : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! excludedIds.contains (ranged->getParameterID()))
                result.push_back (ranged);
    return result;
}

juce::String PresetManager::firstFactoryName() const { return factory.empty() ? juce::String() : factory.front().name; }

void PresetManager::selectFirst (const juce::String& name, bool isUser)
{
    current = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].name == name && entries[i].isFactory != isUser)
        {
            current = (int) i;
            return;
        }
    }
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

void PresetManager::tellListeners (const Values& values)
{
    // The parameters' listeners: the panel, the parameter tree, an LV2 host's ports; a VST3
    // wrapper passes on only values its host does not hold yet. Each hears the value its
    // parameter holds as it is told.
    for (const auto& written : values)
        written.first->sendValueChangedMessageToListeners (written.first->getValue());
}

std::optional<PresetManager::Selection> PresetManager::getSelection() const
{
    const std::lock_guard<std::mutex> lock (crossThreadLock);
    return selection;
}

void PresetManager::refresh()
{
    auto rememberedName = firstFactoryName();
    bool rememberedIsUser = false;
    if (juce::isPositiveAndBelow (current, (int) entries.size()))
    {
        rememberedName = entries[(size_t) current].name;
        rememberedIsUser = ! entries[(size_t) current].isFactory;
    }

    entries.clear();
    for (size_t i = 0; i < factory.size(); ++i)
        entries.push_back ({ factory[i].name, factory[i].category, true, (int) i, {} });

    if (folder.isDirectory())
    {
        auto files = folder.findChildFiles (juce::File::findFiles, false, "*" + extension);

        // Natural order reads the way people number takes ("Take 2" before "Take 10"); the exact
        // file name only breaks ties so the order never depends on the directory's.
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
            const auto order = a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension(), false);
            return order != 0 ? order < 0 : a.getFileName() < b.getFileName();
        });

        for (const auto& file : files)
        {
            auto name = file.getFileNameWithoutExtension();
            if (auto xml = xml::parseFile (file))
                if (xml->hasAttribute ("name"))
                    name = xml->getStringAttribute ("name");

            entries.push_back ({ name, "User", false, -1, file });
        }
    }

    selectFirst (rememberedName, rememberedIsUser);
}

std::optional<PresetManager::Values> PresetManager::valuesOf (const Entry& entry) const
{
    std::unique_ptr<juce::XmlElement> xml;
    if (! entry.isFactory)
    {
        xml = xml::parseFile (entry.file);
        if (xml == nullptr || ! xml->hasTagName (rootTag))
            return std::nullopt;
    }

    Values values;
    for (auto* p : managedParameters())
    {
        auto plain = defaultPlain (*p);
        if (entry.isFactory)
        {
            for (const auto& [id, v] : factory[(size_t) entry.factoryIndex].values)
                if (id == p->getParameterID())
                    plain = v;
        }
        else
        {
            // The file's reading rules live in PresetFile, shared with the tools that load user
            // presets into a hosted instance, so that both load a file alike.
            plain = presetfile::plainValueFor (*xml, p->getParameterID()).value_or (plain);
        }
        values.emplace_back (p, p->convertTo0to1 (plain));
    }
    return values;
}

void PresetManager::load (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) entries.size()))
        return;

    const auto entry = entries[(size_t) index];
    const auto values = valuesOf (entry);
    if (! values.has_value())
        return;

    // Only what moves is written and told, so listeners hear of real changes alone.
    Values moved;
    for (const auto& [p, value] : *values)
        if (moves (*p, value))
            moved.emplace_back (p, value);

    const auto hereOnMessageThread = onMessageThread();
    {
        const ChannelGang::ScopedSuspension standAside (gang);
        for (const auto& [p, value] : moved)
        {
            // On the message thread the host hears of the values all at once, below; from the
            // host's own thread the wrapper passes each on with the next processed block, and a
            // VST3 host has read them all again before its call returns (the framework patch in
            // cmake/juce-patches).
            if (hereOnMessageThread)
                static_cast<juce::AudioProcessorParameter*> (p)->setValue (value);
            else
                p->setValueNotifyingHost (value);
        }
    }

    // The selection first: the host asks for the current program as it hears of the values.
    current = index;
    markCurrent (entry.name, ! entry.isFactory);
    takeSnapshot();

    if (hereOnMessageThread)
    {
        // The host first, all values at once: the VST3 wrapper has the host read every value
        // again rather than hear of each as an edit.
        state.processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));
        tellListeners (moved);
    }
}

juce::File PresetManager::fileForName (const juce::String& name) const
{
    // Joined by hand: getChildFile would read a leading '~' as someone's home folder (or, for an
    // unknown user, a path relative to the working directory), and "~name" is a legal name.
    const auto stem = juce::File::createLegalFileName (name.trim()).substring (0, maxFileStemLength);
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + stem + extension);
}

void PresetManager::saveUser (const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return;

    // The legal-name rule strips every separator, but the preset folder is the only place a name
    // may ever write to, so that is checked rather than assumed.
    const auto target = fileForName (trimmed);
    if (target.getParentDirectory() != folder)
        return;

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return;

    juce::XmlElement document (rootTag);
    document.setAttribute ("plugin", productName);
    document.setAttribute ("name", trimmed);
    document.setAttribute ("version", 1);

    for (auto* p : managedParameters())
    {
        auto* param = document.createNewChildElement (paramTag);
        param->setAttribute ("id", p->getParameterID());
        param->setAttribute ("value", (double) currentPlain (*p));
    }

    if (! writeReplacing (document, target))
        return;

    refresh();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].file.getFullPathName() == target.getFullPathName())
            current = (int) i;

    markCurrent (trimmed, true);
    takeSnapshot();
}

bool PresetManager::deleteUser (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) entries.size()) || entries[(size_t) index].isFactory)
        return false;

    // The framework reports success for a file that is already gone; that is a failure here.
    const auto file = entries[(size_t) index].file;
    if (! file.existsAsFile() || ! file.deleteFile())
        return false;

    const bool deletedCurrent = index == current;
    refresh();

    // Otherwise refresh has re-found the current entry by name and kind, which keeps it in step
    // with the kind recorded in the state.
    if (deletedCurrent)
    {
        current = 0;
        markCurrent (firstFactoryName(), false);
    }
    return true;
}

void PresetManager::takeSnapshot()
{
    snapshot.clear();
    for (auto* p : managedParameters())
        snapshot.emplace_back (p->getParameterID(), p->getValue());
}

void PresetManager::syncFromState (const std::optional<Selection>& restored)
{
    refresh();
    if (restored.has_value())
        selectFirst (restored->name, restored->isUser);
    else
        selectFirst (firstFactoryName(), false);

    {
        const std::lock_guard<std::mutex> lock (crossThreadLock);
        selection = restored;
    }
    takeSnapshot();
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
