// Projects and presets as released versions wrote them must come back exactly: each fixture under
// tests/fixtures/<version>/ is a state blob (.state) or a user preset file (.vtwn) with, beside it,
// the values it must restore (.expected: one "id plain-value" line per parameter, and "@name
// value" lines for the attributes a re-saved state must carry).
//
// VELMAR_WRITE_FIXTURES=<folder> writes the current version's set into <folder> instead of
// checking; that is how a release adds its own folder. A released folder is never rewritten.
//
// 0.9.0/lv2-session/ is a session as an LV2 host (lilv) saved it from 0.9.0's LV2, the framework's
// wrapper: a StateString holding that wrapper's base64 of unlinked-everything-moved-user-preset.state,
// and the enabled and freeWheeling ports. lv2-session.expected is what it restores to; not read here.

#include <gtest/gtest.h>

#include <cmath>

#include "model/ParameterTable.h"
#include "plugin/PluginProcessor.h"
#include "support/PresetTestSupport.h"

namespace
{
const juce::File fixturesRoot { VELMAR_FIXTURES_DIR };

using Expected = std::map<juce::String, juce::String>;

Expected readExpected (const juce::File& file)
{
    Expected expected;
    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        if (line.trim().isNotEmpty())
            expected[line.upToFirstOccurrenceOf (" ", false, false)] = line.fromFirstOccurrenceOf (" ", false, false);
    return expected;
}

juce::String describe (velmar::VelmarTwinAudioProcessor& processor, const juce::StringArray& attributes)
{
    juce::String text;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            text << ranged->getParameterID() << " " << juce::String (ranged->convertFrom0to1 (ranged->getValue()), 6)
                 << "\n";

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    for (const auto& name : attributes)
        if (xml != nullptr && xml->hasAttribute (name))
            text << "@" << name << " " << xml->getStringAttribute (name) << "\n";
    return text;
}

// Differences between what a processor holds now and what the fixture says it must.
juce::String mismatches (velmar::VelmarTwinAudioProcessor& processor, const Expected& expected)
{
    juce::StringArray wrong;
    int checked = 0;
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto it = expected.find (ranged->getParameterID());
        if (it == expected.end())
        {
            wrong.add (ranged->getParameterID() + " has no expected value");
            continue;
        }
        ++checked;
        const auto want = ranged->convertTo0to1 (it->second.getFloatValue());
        if (std::abs (ranged->getValue() - want) > 1.0e-6f)
            wrong.add (ranged->getParameterID() + " = " + juce::String (ranged->convertFrom0to1 (ranged->getValue()))
                       + ", not " + it->second);
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    for (const auto& [key, value] : expected)
        if (key.startsWithChar ('@') && (xml == nullptr || xml->getStringAttribute (key.substring (1)) != value))
            wrong.add ("re-saved " + key.substring (1) + " is '"
                       + (xml != nullptr ? xml->getStringAttribute (key.substring (1)) : "") + "', not '" + value
                       + "'");
    return wrong.joinIntoString ("; ");
}

const juce::StringArray stateAttributes { "presetName", "presetIsUser", "uiScale" };

void setPlain (velmar::VelmarTwinAudioProcessor& processor, const juce::String& id, float plain)
{
    auto* p = processor.getParameterState().getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

// The set a version writes: states as a host saves them after typical sessions, and user presets.
void writeFixtures (const juce::File& folder)
{
    folder.createDirectory();
    const auto writeState = [&folder] (velmar::VelmarTwinAudioProcessor& processor, const juce::String& name) {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        folder.getChildFile (name + ".state").replaceWithData (blob.getData(), blob.getSize());
        folder.getChildFile (name + ".expected")
            .replaceWithText (describe (processor, stateAttributes), false, false, "\n");
    };

    {
        velmar::VelmarTwinAudioProcessor processor;
        writeState (processor, "fresh-instance");
    }
    {
        velmar::VelmarTwinAudioProcessor processor;
        processor.setCurrentProgram (5); // Room Smash
        processor.getParameterState().state.setProperty ("uiScale", 1.25, nullptr);
        writeState (processor, "factory-program-scaled-editor");
    }
    {
        // Every parameter away from its default, the channels unlinked and apart.
        velmar::VelmarTwinAudioProcessor processor;
        const float plain[][2] = { { -31.5f, 4.2f }, { 0.9f, 0.25f },    { 42.0f, 0.7f }, { 1.9f, 0.08f },
                                   { 7.5f, -3.5f },  { -41.0f, -12.0f }, { 0.9f, 0.03f } };
        setPlain (processor, "link", 0.0f);
        for (int i = 0; i < 7; ++i)
            for (int c = 0; c < 2; ++c)
                setPlain (processor, velmar::params::channelId ((velmar::ids::ChannelParam) i, c), plain[i][c]);
        for (const char* id : { "comp_A", "peak_B", "meterOut_A" })
            setPlain (processor, id, 0.0f);
        setPlain (processor, "hard_B", 1.0f);
        setPlain (processor, "power", 0.0f);
        setPlain (processor, "scExternal", 1.0f);
        processor.getPresetManager().saveUser ("Split Desk");
        writeState (processor, "unlinked-everything-moved-user-preset");

        const auto preset = processor.getPresetManager().fileForName ("Split Desk");
        preset.copyFileTo (folder.getChildFile ("Split Desk.vtwn"));

        velmar::VelmarTwinAudioProcessor fresh;
        fresh.getPresetManager().load (velmar::test::entryIndex (fresh.getPresetManager(), "Split Desk", true));
        folder.getChildFile ("Split Desk.expected")
            .replaceWithText (describe (fresh, stateAttributes), false, false, "\n");
        preset.deleteFile();
    }
}
} // namespace

TEST (SavedFilesFixtures, EveryReleasedStateRestoresExactly)
{
    velmar::test::ScopedConfigHome home;
    if (const auto target = juce::SystemStats::getEnvironmentVariable ("VELMAR_WRITE_FIXTURES", {});
        target.isNotEmpty())
    {
        writeFixtures (juce::File (target));
        GTEST_SKIP() << "fixtures written to " << target;
    }

    int seen = 0;
    for (const auto& file : fixturesRoot.findChildFiles (juce::File::findFiles, true, "*.state"))
    {
        SCOPED_TRACE (file.getFullPathName().toStdString());
        juce::MemoryBlock blob;
        ASSERT_TRUE (file.loadFileAsData (blob));
        velmar::VelmarTwinAudioProcessor processor;
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (mismatches (processor, readExpected (file.withFileExtension ("expected"))), "");
        ++seen;
    }
    EXPECT_GE (seen, 1) << "no state fixtures under " << fixturesRoot.getFullPathName();
}

TEST (SavedFilesFixtures, EveryReleasedUserPresetLoadsExactly)
{
    int seen = 0;
    for (const auto& file : fixturesRoot.findChildFiles (juce::File::findFiles, true, "*.vtwn"))
    {
        SCOPED_TRACE (file.getFullPathName().toStdString());
        velmar::test::ScopedConfigHome home;
        home.presets().createDirectory();
        ASSERT_TRUE (file.copyFileTo (home.presets().getChildFile (file.getFileName())));

        velmar::VelmarTwinAudioProcessor processor;
        auto& presets = processor.getPresetManager();
        const auto index = velmar::test::entryIndex (presets, file.getFileNameWithoutExtension(), true);
        ASSERT_GE (index, 0);

        // Presets leave the session's switches as they were; the fixture says what a fresh
        // instance holds for those.
        presets.load (index);
        EXPECT_EQ (mismatches (processor, readExpected (file.withFileExtension ("expected"))), "");
        ++seen;
    }
    EXPECT_GE (seen, 1) << "no preset fixtures under " << fixturesRoot.getFullPathName();
}
