#include "presets/PresetManager.h"

#include <algorithm>
#include <cmath>

#include "core/XmlInput.h"
#include "presets/UserFolder.h"

namespace velmar
{
namespace
{
const juce::Identifier presetNameProperty { "presetName" };
const juce::Identifier presetIsUserProperty { "presetIsUser" };
constexpr const char* rootTag = "OrrowellPreset";
constexpr const char* paramTag = "PARAM";

float defaultPlain (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getDefaultValue());
}

float currentPlain (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getValue());
}

// One gesture per parameter that actually moves, so the host's undo and automation see only
// real changes.
void applyPlain (juce::RangedAudioParameter& p, float plain)
{
    const auto normalised = p.convertTo0to1 (plain);
    if (std::abs (normalised - p.getValue()) < 1.0e-6f)
        return;

    p.beginChangeGesture();
    p.setValueNotifyingHost (normalised);
    p.endChangeGesture();
}

// The document goes to a hidden sibling first and is then renamed over the target, so a crash or
// a full disk never leaves a half-written preset behind. The sibling's extension keeps a leftover
// out of the list.
bool writeReplacing (const juce::XmlElement& document, const juce::File& target)
{
    const auto pending = target.getParentDirectory().getNonexistentChildFile (".saving", ".tmp", false);
    juce::TemporaryFile temporary (target, pending);

    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;

        document.writeTo (out, {});
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

juce::File presetFolder (const juce::String& productName)
{
    return userConfigurationFolder().getChildFile ("Orrowell").getChildFile (productName).getChildFile ("Presets");
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& s, std::vector<FactoryPreset> f,
                              juce::String product, juce::String ext, juce::StringArray excluded)
    : state (s),
      factory (std::move (f)),
      productName (std::move (product)),
      extension (std::move (ext)),
      excludedIds (std::move (excluded)),
      folder (presetFolder (productName))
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

juce::String PresetManager::firstFactoryName() const
{
    return factory.empty() ? juce::String() : factory.front().name;
}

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

void PresetManager::markCurrent (const juce::String& name, bool isUser)
{
    // The tree belongs to the message thread: the parameter state's timer writes values into it
    // there, and two threads notifying its listeners at once corrupt the listener list. A host
    // that loads programs or restores state on a thread of its own waits here for a gap between
    // messages (with no message manager there is no such timer to meet).
    std::unique_ptr<juce::MessageManagerLock> messageThread;
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && ! mm->isThisTheMessageThread())
        messageThread = std::make_unique<juce::MessageManagerLock>();

    state.state.setProperty (presetNameProperty, name, nullptr);
    state.state.setProperty (presetIsUserProperty, isUser, nullptr);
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
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
        {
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

void PresetManager::load (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) entries.size()))
        return;

    if (onBeforeLoad)
        onBeforeLoad();

    const auto entry = entries[(size_t) index];
    const auto params = managedParameters();

    if (entry.isFactory)
    {
        const auto& preset = factory[(size_t) entry.factoryIndex];
        for (auto* p : params)
        {
            auto value = defaultPlain (*p);
            for (const auto& [id, v] : preset.values)
                if (id == p->getParameterID())
                    value = v;
            applyPlain (*p, value);
        }
    }
    else
    {
        const auto xml = xml::parseFile (entry.file);
        if (xml == nullptr || ! xml->hasTagName (rootTag))
        {
            if (onAfterLoad)
                onAfterLoad();
            return;
        }

        for (auto* p : params)
        {
            auto value = defaultPlain (*p);
            for (auto* child : xml->getChildIterator())
            {
                if (! child->hasTagName (paramTag) || child->getStringAttribute ("id") != p->getParameterID())
                    continue;

                // A NaN would pass the range's clamping and reach the audio path; treat it as
                // absent rather than trust it.
                const auto v = (float) child->getDoubleAttribute ("value", 0.0);
                if (! std::isnan (v))
                    value = v;
            }
            applyPlain (*p, value);
        }
    }

    if (onAfterLoad)
        onAfterLoad();

    current = index;
    markCurrent (entry.name, ! entry.isFactory);
    takeSnapshot();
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

void PresetManager::syncFromState()
{
    refresh();
    const auto name = state.state.getProperty (presetNameProperty, firstFactoryName()).toString();
    const bool isUser = state.state.getProperty (presetIsUserProperty, false);
    selectFirst (name, isUser);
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
