#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plugin/PluginProcessor.h"
#include "plugin/SessionState.h"
#include "presets/PresetFile.h"
#include "presets/PresetNames.h"
#include "presets/UserFolder.h"
#include "support/PresetTestSupport.h"

namespace
{
constexpr int numFactory = 31;

class PresetManagerTest : public ::testing::Test
{
protected:
    velmar::test::ScopedConfigHome home; // before the processor, which resolves the folder
    velmar::VelmarTwinAudioProcessor processor;
    velmar::PresetManager& presets = processor.getPresetManager();

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.getParameterState().getParameter (id);
        if (p == nullptr)
            throw std::runtime_error ("no parameter " + id.toStdString());
        return *p;
    }

    float plain (const juce::String& id) { return param (id).convertFrom0to1 (param (id).getValue()); }
    void setPlain (const juce::String& id, float v) { param (id).setValueNotifyingHost (param (id).convertTo0to1 (v)); }

    juce::StringArray userNames() const
    {
        juce::StringArray names;
        for (const auto& e : presets.getEntries())
            if (! e.isFactory)
                names.add (e.name);
        return names;
    }

    int indexOf (const juce::String& name, bool isUser) const
    {
        return velmar::test::entryIndex (presets, name, isUser);
    }

    const velmar::PresetManager::Entry& currentEntry() const
    {
        return presets.getEntries()[(size_t) presets.getCurrent()];
    }
    // An attribute of the saved state's root, as the host would store it.
    juce::var property (const char* name)
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        return xml != nullptr && xml->hasAttribute (name) ? juce::var (xml->getStringAttribute (name)) : juce::var();
    }

    // Every managed value as the host would read it, for "nothing changed" checks.
    std::vector<float> values()
    {
        std::vector<float> v;
        for (auto* p : processor.getParameters())
            v.push_back (p->getValue());
        return v;
    }

    // Every file below the test's configuration folder, to prove nothing was written elsewhere.
    juce::Array<juce::File> allFiles() const { return home.root.findChildFiles (juce::File::findFiles, true, "*"); }
};

const char* presetXml (const juce::String& name, const juce::String& params, const char* root = "OrrowellPreset")
{
    static juce::String text;
    text = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + root + " plugin=\"Velmar Twin\" name=\""
        + name + "\" version=\"1\">" + params + "</" + root + ">";
    return text.toRawUTF8();
}
} // namespace

TEST_F (PresetManagerTest, FreshInstanceListsTheFactoryOnlyAndCreatesNoFolder)
{
    EXPECT_EQ (presets.getEntries().size(), (size_t) numFactory);
    EXPECT_EQ (presets.getCurrent(), 0);
    EXPECT_TRUE (currentEntry().isFactory);
    EXPECT_EQ (currentEntry().name, "Init");
    EXPECT_EQ (presets.getFolder(), home.presets());
    EXPECT_FALSE (home.presets().exists());
    EXPECT_FALSE (presets.isModified());
    // A fresh instance records no preset in the host's state until something is loaded or saved.
    EXPECT_TRUE (property ("presetName").isVoid());
}

TEST (UserFolder, FollowsXdgConfigHomeOnlyWhenAbsolute)
{
    velmar::test::ScopedConfigHome home;
    const auto fallback = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
    struct Case
    {
        const char* value;
        juce::File expected;
    };
    const Case cases[] = {
        { "/srv/cfg", juce::File ("/srv/cfg") },
        { "relative/cfg", fallback },
        { "~/cfg", fallback },
        { "", fallback },
        { nullptr, fallback },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value == nullptr ? "(unset)" : c.value);
        if (c.value != nullptr)
            setenv ("XDG_CONFIG_HOME", c.value, 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
        EXPECT_EQ (velmar::userConfigurationFolder(), c.expected);
    }
}

// Users number their takes; they expect "Take 2" before "Take 10" and case not to matter.
TEST_F (PresetManagerTest, UserFilesFollowTheFactoryInNaturalCaseInsensitiveOrder)
{
    home.put ("Take 10.vtwn", presetXml ("Take 10", {}));
    home.put ("Drums.vtwn", presetXml ("Drums", {}));
    home.put ("Take 2.vtwn", presetXml ("Take 2", {}));
    home.put ("bass.vtwn", presetXml ("bass", {}));
    home.put ("aaa.vtwn", presetXml ("Zed, listed by its own name", {})); // sorted by file name
    home.put ("broken.vtwn", "not xml at all"); // listed under its file name
    home.put ("foreign.vtwn", presetXml ("Foreign", {}, "SomethingElse")); // any root's name is shown
    home.put (".hidden.vtwn", presetXml ("Hidden", {}));
    home.put ("notes.txt", "ignored");
    home.presets().getChildFile ("folder.vtwn").createDirectory();
    presets.refresh();

    EXPECT_EQ (userNames(),
               juce::StringArray ({ "Hidden", "Zed, listed by its own name", "bass", "broken", "Drums", "Foreign",
                                    "Take 2", "Take 10" }));
    const auto& entries = presets.getEntries();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].isFactory, i < (size_t) numFactory);
        EXPECT_EQ (entries[i].factoryIndex, i < (size_t) numFactory ? (int) i : -1);
        EXPECT_EQ (entries[i].category,
                   i < (size_t) numFactory ? presets.getFactory()[i].category : juce::String ("User"));
    }
}

// A host makes many instances and most never show their list, so an instance reads the user
// folder only when something needs its entries, and then reads again only files that changed.
TEST_F (PresetManagerTest, TheUserFolderIsReadWhenNeededAndFollowsEditsOnDisk)
{
    const auto file = home.put ("Take.vtwn", presetXml ("One", {}));
    velmar::VelmarTwinAudioProcessor other; // made while the folder holds "One"

    // A factory restore and the host's program list leave the folder unread...
    other.getPresetManager().syncFromState (velmar::PresetManager::Selection { "Brickwall", false });
    EXPECT_EQ (other.getPresetManager().currentEntry()->name, "Brickwall");
    EXPECT_EQ (other.getProgramName (other.getCurrentProgram()), "Brickwall");

    // ...so the first look at the list shows the file as it is by then.
    file.replaceWithText (presetXml ("Two", {})); // the same length, within the same second
    EXPECT_EQ (velmar::test::entryIndex (other.getPresetManager(), "One", true), -1);
    EXPECT_GE (velmar::test::entryIndex (other.getPresetManager(), "Two", true), numFactory);

    // Every listing after that notices edits, additions and removals, in any instance.
    file.replaceWithText (presetXml ("Six", {}));
    home.put ("Added.vtwn", presetXml ("Added", {}));
    presets.refresh();
    other.getPresetManager().refresh();
    EXPECT_EQ (userNames(), juce::StringArray ({ "Added", "Six" }));
    EXPECT_EQ (other.getPresetManager().getEntries().back().name, "Six");

    home.presets().getChildFile ("Added.vtwn").deleteFile();
    presets.refresh();
    EXPECT_EQ (userNames(), juce::StringArray ({ "Six" }));
}

// Whatever lands in the folder is listed with the reason it cannot be loaded, and none of it
// may hang, crash or flood the instance that lists it.
TEST_F (PresetManagerTest, FilesThatCannotBeReadAreListedWithTheReason)
{
    const juce::String deep = juce::String::repeatedString ("<a>", 30000);
    home.put ("deep.vtwn", presetXml ("Deep", deep));
    home.put ("huge.vtwn", presetXml ("Huge", "<!--" + juce::String::repeatedString (" ", 1100 * 1024) + "-->"));
    ASSERT_EQ (mkfifo (home.presets().getChildFile ("pipe.vtwn").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (home.presets().getChildFile ("zeros.vtwn"), false));
    home.put ("fine.vtwn", presetXml ("Fine", {}));
    presets.refresh();

    const std::pair<const char*, const char*> cases[] = {
        { "deep", "it nests elements more than 64 levels deep" },
        { "fine", "" },
        { "huge", "it is larger than 1.0 MB" },
        { "pipe", "it is not a regular file" },
        { "zeros", "it is not a regular file" },
    };
    const auto& entries = presets.getEntries();
    ASSERT_EQ (entries.size(), (size_t) numFactory + std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (entries[(size_t) numFactory + i].file.getFileNameWithoutExtension(), cases[i].first);
        EXPECT_EQ (entries[(size_t) numFactory + i].problem, cases[i].second) << cases[i].first;
    }
    EXPECT_EQ (presets.getList().folderProblem(), "");

    // A folder that is a file says so, rather than listing nothing.
    home.presets().deleteRecursively();
    home.presets().replaceWithText ("in the way");
    presets.refresh();
    EXPECT_EQ (presets.getEntries().size(), (size_t) numFactory);
    EXPECT_EQ (presets.getList().folderProblem(), "it is a file, not a folder");
}

// macOS and some editors store accented letters decomposed, keyboards type them composed; both
// spellings name the same preset, and a save never makes a second one beside it.
TEST_F (PresetManagerTest, NamesMatchWhetherTheirAccentsAreComposedOrNot)
{
    const auto decomposed = juce::String (juce::CharPointer_UTF8 ("Cafe\xcc\x81 Cre\xcc\x80me"));
    const auto composed = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 Cr\xc3\xa8me"));
    ASSERT_NE (decomposed, composed);
    EXPECT_EQ (velmar::presetnames::composed (decomposed), composed);
    EXPECT_EQ (velmar::presetnames::composed (composed), composed);

    const auto file = home.put (decomposed + ".vtwn", juce::String::fromUTF8 (presetXml (decomposed, {})));
    presets.syncFromState (velmar::PresetManager::Selection { composed, true });
    EXPECT_EQ (currentEntry().file, file);

    ASSERT_NE (presets.presetASaveWouldReplace (composed), nullptr);
    EXPECT_EQ (presets.presetASaveWouldReplace (composed)->file, file);
    setPlain ("threshold_A", -33.0f);
    EXPECT_TRUE (presets.saveUser (composed).wasOk());
    EXPECT_EQ (userNames().size(), 1);
    EXPECT_EQ (currentEntry().file, file);
    EXPECT_EQ (presets.unusedNameLike (decomposed), composed + " 2");
}

TEST_F (PresetManagerTest, SavingWritesTheManagedValuesAndSelectsTheNewPreset)
{
    setPlain ("threshold_A", -23.5f);
    setPlain ("power", 0.0f);
    presets.saveUser ("  My Preset \t");

    const auto file = home.presets().getChildFile ("My Preset.vtwn");
    ASSERT_TRUE (file.existsAsFile());
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "OrrowellPreset");
    EXPECT_EQ (xml->getStringAttribute ("plugin"), "Velmar Twin");
    EXPECT_EQ (xml->getStringAttribute ("name"), "My Preset");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1");
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n  <PARAM")); // the framework's default layout

    // The 21 managed parameters in host order, as plain values; power and the meter and
    // side-chain switches are the session's business, not the preset's.
    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        ids.add (child->getStringAttribute ("id"));
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), plain (ids[ids.size() - 1]))
            << ids[ids.size() - 1];
    }
    juce::StringArray expected;
    for (auto* p : processor.getParameters())
        if (auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
            ! juce::StringArray ({ "power", "meterOut_A", "meterOut_B", "scExternal" }).contains (id))
            expected.add (id);
    EXPECT_EQ (ids, expected);
    EXPECT_EQ (ids.size(), 21);

    EXPECT_FALSE (currentEntry().isFactory);
    EXPECT_EQ (currentEntry().name, "My Preset");
    EXPECT_EQ (currentEntry().file, file);
    EXPECT_EQ (property ("presetName").toString(), "My Preset");
    EXPECT_TRUE ((bool) property ("presetIsUser"));
    EXPECT_FALSE (presets.isModified());
}

TEST_F (PresetManagerTest, SavingTheSameNameTwiceReplacesTheFileInPlace)
{
    presets.saveUser ("Twice");
    setPlain ("output_B", 7.0f);
    presets.saveUser ("Twice ");

    EXPECT_EQ (userNames(), juce::StringArray ({ "Twice" }));
    EXPECT_EQ (presets.getCurrent(), numFactory);
    // Only the preset itself remains: the temporary it was written through is gone.
    EXPECT_EQ (allFiles().size(), 1);
    const auto xml = juce::parseXML (home.presets().getChildFile ("Twice.vtwn"));
    ASSERT_NE (xml, nullptr);
    bool found = false;
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == "output_B")
            found = (float) child->getDoubleAttribute ("value") == 7.0f;
    EXPECT_TRUE (found);
}

// Whatever is typed, the file lands directly in the preset folder under a legal name.
TEST_F (PresetManagerTest, NoNameWritesOutsideThePresetFolder)
{
    const juce::String longName = juce::String::repeatedString ("n", 300);
    const juce::String hundred = juce::String::repeatedString ("0123456789", 10);
    struct Case
    {
        juce::String name;
        juce::String fileName;
    };
    const Case cases[] = {
        { "../../x", "....x.vtwn" },
        { "/etc/passwd", "etcpasswd.vtwn" },
        { "a/b:c?", "abc.vtwn" },
        { "\"#@,;:<>*^|?\\/", ".vtwn" }, // only removed characters: a bare extension, still listed
        { "..", "...vtwn" },
        { "~/x", "~x.vtwn" },
        { "~nobody-here", "~nobody-here.vtwn" }, // not a home folder, nor the working directory
        { "~root", "~root.vtwn" },
        { "C:\\Windows\\x", "CWindowsx.vtwn" },
        { longName, longName.substring (0, 80) + ".vtwn" },
        { hundred, hundred.substring (0, 80) + ".vtwn" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        presets.saveUser (c.name);
        const auto expected = juce::File (home.presets().getFullPathName() + "/" + c.fileName);
        EXPECT_EQ (expected.getParentDirectory(), home.presets());
        EXPECT_TRUE (expected.existsAsFile());
        EXPECT_EQ (currentEntry().file, expected);
        EXPECT_EQ (currentEntry().name, c.name.trim());
        EXPECT_FALSE (
            juce::File (juce::File::getCurrentWorkingDirectory().getFullPathName() + "/" + c.fileName).exists());
    }

    for (const auto& f : allFiles())
        EXPECT_EQ (f.getParentDirectory(), home.presets()) << f.getFullPathName();
    EXPECT_EQ (allFiles().size(), (int) std::size (cases));
}

TEST_F (PresetManagerTest, BlankNamesAndAnUnwritableFolderSaveNothing)
{
    presets.load (indexOf ("Brickwall", false));
    const auto before = presets.getCurrent();

    EXPECT_EQ (presets.saveUser (" \t\n").getErrorMessage(), "a preset needs a name");
    EXPECT_FALSE (home.presets().exists());

    // The folder's place is taken by a file, so it cannot be created.
    home.presets().getParentDirectory().createDirectory();
    home.presets().replaceWithText ("in the way");
    const auto lost = presets.saveUser ("Lost");
    EXPECT_TRUE (lost.getErrorMessage().startsWith ("the preset folder " + home.presets().getFullPathName()
                                                    + " cannot be created: "))
        << lost.getErrorMessage();

    EXPECT_EQ (presets.getEntries().size(), (size_t) numFactory);
    EXPECT_EQ (presets.getCurrent(), before);
    EXPECT_EQ (property ("presetName").toString(), "Brickwall");
    EXPECT_FALSE ((bool) property ("presetIsUser"));
}

// A save that fails halfway must leave the preset it was replacing exactly as it was.
TEST_F (PresetManagerTest, AFailedOverwriteKeepsTheExistingPresetIntact)
{
    setPlain ("threshold_A", -12.0f);
    presets.saveUser ("Keep");
    const auto file = home.presets().getChildFile ("Keep.vtwn");
    const auto original = file.loadFileAsString();
    ASSERT_TRUE (original.contains ("threshold_A"));

    struct Way
    {
        const char* name;
        std::function<bool()> breakIt; // false when this way cannot fail for the current user
        std::function<void()> mendIt;
    };
    rlimit fileSizeLimit {};
    getrlimit (RLIMIT_FSIZE, &fileSizeLimit);
    const Way ways[] = {
        // The disk fills while the new file is written (holds for root too). The signal the
        // kernel sends past the limit is ignored, so the write itself fails.
        { "disk full",
          [&] {
              std::signal (SIGXFSZ, SIG_IGN);
              rlimit tiny = fileSizeLimit;
              tiny.rlim_cur = 64;
              return setrlimit (RLIMIT_FSIZE, &tiny) == 0;
          },
          [&] { setrlimit (RLIMIT_FSIZE, &fileSizeLimit); } },
        // The folder turned read-only; root writes anyway, so the case says nothing then.
        { "read-only folder", [&] { return geteuid() != 0 && home.presets().setReadOnly (true); },
          [&] { home.presets().setReadOnly (false); } },
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        setPlain ("threshold_A", -30.0f);
        if (! way.breakIt())
            continue;
        const auto saved = presets.saveUser ("Keep");
        way.mendIt();

        EXPECT_TRUE (saved.getErrorMessage().startsWith ("the preset folder " + home.presets().getFullPathName()
                                                         + " cannot be written: "))
            << saved.getErrorMessage();

        EXPECT_EQ (file.loadFileAsString(), original);
        EXPECT_EQ (allFiles().size(), 1); // no temporary left behind
        EXPECT_EQ (userNames(), juce::StringArray ({ "Keep" }));
    }
}

TEST_F (PresetManagerTest, FactoryLoadSetsTheRowLeavesSessionSwitchesAndTellsOnlyChangesWithoutGestures)
{
    setPlain ("power", 0.0f);
    setPlain ("scExternal", 1.0f);
    setPlain ("meterOut_A", 0.0f);
    setPlain ("attack_B", 150.0f);

    velmar::test::ParameterEvents events (processor);
    presets.load (indexOf ("Room Smash", false));

    struct Expect
    {
        const char* id;
        float plain;
    };
    const Expect expected[] = {
        { "threshold_A", -30.0f }, { "ratio_B", 0.833f }, { "attack_A", 0.5f },   { "attack_B", 0.5f },
        { "release_B", 0.05f },    { "output_A", 10.0f }, { "gate_B", -70.0f },   { "hard_A", 1.0f },
        { "link", 1.0f },          { "power", 0.0f },     { "scExternal", 1.0f }, { "meterOut_A", 0.0f },
        { "meterOut_B", 1.0f },
    };
    for (const auto& e : expected)
        EXPECT_NEAR (plain (e.id), e.plain, 1e-4f) << e.id;

    // One value per parameter that moved and no gesture: a program is not the user moving
    // controls. Untouched ones (gate, peak, comp, link were already at these values) produce
    // nothing.
    const juce::StringArray moved { "threshold_A", "ratio_A", "attack_A", "release_A", "output_A", "hard_A",
                                    "threshold_B", "ratio_B", "attack_B", "release_B", "output_B", "hard_B" };
    EXPECT_EQ (events.changedIds(), moved);
    EXPECT_EQ (events.gestures(), 0);
    for (const auto& e : events.events)
        EXPECT_EQ (e.kind, 'v');

    EXPECT_EQ (property ("presetName").toString(), "Room Smash");
    EXPECT_FALSE ((bool) property ("presetIsUser"));

    // Loading it again moves nothing, yet still re-marks it current and re-takes the reference.
    setPlain ("output_A", 10.0f + 1e-7f);
    events.events.clear();
    const auto roomSmash = presets.getCurrent();
    presets.syncFromState (std::nullopt); // as after restoring a state that names no preset
    presets.load (roomSmash);
    EXPECT_TRUE (events.events.empty());
    EXPECT_EQ (property ("presetName").toString(), "Room Smash");
}

TEST_F (PresetManagerTest, InitReturnsEveryManagedParameterToItsDefault)
{
    presets.load (indexOf ("Gated Reverb Snare", false));
    setPlain ("link", 0.0f);
    setPlain ("power", 0.0f);
    presets.load (0);

    for (auto* p : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
        EXPECT_FLOAT_EQ (p->getValue(), id == "power" ? 0.0f : p->getDefaultValue()) << id;
    }
}

// A preset file from elsewhere may lack parameters, name ones we do not have, or omit values.
TEST_F (PresetManagerTest, UserLoadFillsGapsWithDefaultsAndIgnoresForeignEntries)
{
    setPlain ("link", 0.0f);
    setPlain ("gateRate_A", 1.0f);
    setPlain ("output_B", 5.0f);
    home.put ("Odd.vtwn",
              presetXml ("Odd",
                         "<PARAM id=\"threshold_A\" value=\"-20\"/>"
                         "<PARAM id=\"threshold_A\" value=\"-25\"/>" // the last one wins
                         "<param id=\"ratio_A\" value=\"0.25\"/>" // tags compare ignoring case
                         "<PARAM id=\"attack_A\" value=\"9999\"/>" // clamped to the range
                         "<PARAM id=\"gateRate_A\"/>" // no value: 0, clamped up
                         "<PARAM id=\"threshold_B\"/>" // no value: 0 dBu
                         "<PARAM id=\"power\" value=\"0\"/>" // not a preset's business
                         "<PARAM id=\"wobble\" value=\"3\"/>" // not ours
                         "<PARAM id=\"release_A\" value=\"nan\"/>" // unreadable: default
                         "<Other id=\"output_A\" value=\"9\"/>", // not a PARAM
                         "orrowellpreset"));
    presets.refresh();
    presets.load (indexOf ("Odd", true));

    struct Expect
    {
        const char* id;
        float plain;
    };
    const Expect expected[] = {
        { "threshold_A", -25.0f }, { "ratio_A", 0.25f }, { "attack_A", 200.0f }, { "gateRate_A", 0.02f },
        { "threshold_B", 0.0f },   { "power", 1.0f },    { "release_A", 0.15f }, { "output_A", 0.0f },
        { "output_B", 0.0f },      { "link", 1.0f },
    };
    for (const auto& e : expected)
        EXPECT_NEAR (plain (e.id), e.plain, 1e-4f) << e.id;
    EXPECT_EQ (currentEntry().name, "Odd");
    EXPECT_TRUE ((bool) property ("presetIsUser"));
}

TEST_F (PresetManagerTest, BrokenOrForeignFilesChangeNothingWhenLoaded)
{
    home.put ("Broken.vtwn", "<OrrowellPreset name=\"Broken\"><PARAM id=");
    home.put ("Foreign.vtwn", presetXml ("Foreign", "<PARAM id=\"threshold_A\" value=\"-30\"/>", "OtherPreset"));
    const auto vanishing =
        home.put ("Vanishing.vtwn", presetXml ("Vanishing", "<PARAM id=\"threshold_A\" value=\"-30\"/>"));
    presets.refresh();
    vanishing.deleteFile();

    presets.load (indexOf ("Brickwall", false));
    setPlain ("threshold_A", -12.0f); // a user edit on top, so the snapshot differs from the values
    velmar::ChannelGang gang ([] { return true; }, velmar::StereoLink::gangedPairs (processor.getParameterState()));
    presets.setGang (&gang);

    for (const char* name : { "Broken", "Foreign", "Vanishing" })
    {
        SCOPED_TRACE (name);
        const auto values = this->values();
        const auto snapshot = presets.getSnapshot();
        const auto current = presets.getCurrent();
        presets.load (indexOf (name, true));
        EXPECT_EQ (this->values(), values);
        EXPECT_EQ (presets.getSnapshot(), snapshot);
        EXPECT_EQ (presets.getCurrent(), current);
        EXPECT_EQ (property ("presetName").toString(), "Brickwall");
        EXPECT_TRUE (presets.isModified());
    }
    EXPECT_FALSE (gang.isSuspended()); // the gang is back even when the load fails

    // Out-of-range indices are not loads at all.
    const auto values = this->values();
    presets.load (-1);
    presets.load ((int) presets.getEntries().size());
    EXPECT_EQ (this->values(), values);
    EXPECT_FALSE (gang.isSuspended());
    presets.setGang (nullptr);
}

// The factory "Init" and a user preset called "Init" are different entries and stay apart through
// refreshes and state restores.
TEST_F (PresetManagerTest, UserInitIsNeverConfusedWithFactoryInit)
{
    presets.saveUser ("Init");
    const auto userInit = indexOf ("Init", true);
    ASSERT_GE (userInit, numFactory);
    EXPECT_EQ (presets.getCurrent(), userInit);

    presets.refresh();
    EXPECT_EQ (presets.getCurrent(), userInit);

    presets.load (0);
    EXPECT_FALSE ((bool) property ("presetIsUser"));
    presets.refresh();
    EXPECT_EQ (presets.getCurrent(), 0);

    presets.load (userInit);
    EXPECT_EQ (presets.getCurrent(), userInit);
    EXPECT_TRUE ((bool) property ("presetIsUser"));

    struct Case
    {
        juce::var name;
        juce::var isUser;
        int expected;
    };
    const Case cases[] = {
        { "Init", true, userInit }, { "Init", false, 0 }, { "Brickwall", false, indexOf ("Brickwall", false) },
        { "Brickwall", true, 0 }, // no user preset of that name
        { "Gone", true, 0 },        { {}, {}, 0 }, // a state without preset attributes
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toString().toStdString()
                      + (c.isUser.isVoid()     ? ""
                             : (bool) c.isUser ? " user"
                                               : " factory"));
        juce::ValueTree root ("VelmarTwin");
        if (! c.name.isVoid())
            root.setProperty ("presetName", c.name, nullptr);
        if (! c.isUser.isVoid())
            root.setProperty ("presetIsUser", c.isUser, nullptr);
        presets.syncFromState (velmar::session::takeSelection (root));
        EXPECT_EQ (presets.getCurrent(), c.expected);
    }
}

TEST_F (PresetManagerTest, ModifiedMeansAManagedValueMovedBeyondTheTolerance)
{
    presets.load (indexOf ("Mix Bus Glue", false));
    EXPECT_FALSE (presets.isModified());

    auto& threshold = param ("threshold_A");
    const auto loaded = threshold.getValue();
    threshold.setValueNotifyingHost (loaded + 5e-5f);
    EXPECT_FALSE (presets.isModified());
    setPlain ("power", 0.0f); // not part of a preset
    EXPECT_FALSE (presets.isModified());

    setPlain ("threshold_A", -11.0f);
    EXPECT_TRUE (presets.isModified());

    presets.takeSnapshot();
    EXPECT_FALSE (presets.isModified());
}

TEST_F (PresetManagerTest, DeletingTheCurrentPresetFallsBackToInitByNameOnly)
{
    setPlain ("threshold_A", -33.0f);
    presets.saveUser ("Keep");
    presets.saveUser ("Doomed");
    const auto doomed = presets.getCurrent();

    EXPECT_TRUE (presets.deleteUser (doomed));
    EXPECT_FALSE (home.presets().getChildFile ("Doomed.vtwn").exists());
    EXPECT_EQ (userNames(), juce::StringArray ({ "Keep" }));
    EXPECT_EQ (presets.getCurrent(), 0);
    EXPECT_EQ (property ("presetName").toString(), "Init");
    EXPECT_FALSE ((bool) property ("presetIsUser"));
    // The values stay as they were: the deleted preset's.
    EXPECT_NEAR (plain ("threshold_A"), -33.0f, 1e-4f);
}

TEST_F (PresetManagerTest, DeletingAnotherPresetKeepsTheSelection)
{
    presets.saveUser ("Alpha");
    presets.saveUser ("Beta");
    presets.saveUser ("Gamma");
    presets.load (indexOf ("Beta", true));

    EXPECT_TRUE (presets.deleteUser (indexOf ("Alpha", true)));
    EXPECT_EQ (currentEntry().name, "Beta");
    EXPECT_EQ (property ("presetName").toString(), "Beta");
}

TEST_F (PresetManagerTest, DeleteRefusesFactoryEntriesBadIndicesAndMissingFiles)
{
    presets.saveUser ("Ghost");
    const auto ghost = presets.getCurrent();
    home.presets().getChildFile ("Ghost.vtwn").deleteFile();

    for (int index : { -1, 0, 5, numFactory - 1, ghost, ghost + 1 })
    {
        SCOPED_TRACE (index);
        EXPECT_FALSE (presets.deleteUser (index));
        EXPECT_EQ (presets.getCurrent(), ghost);
        EXPECT_EQ (property ("presetName").toString(), "Ghost");
    }
}

// A session saved with a value moved off its preset reopens showing the preset as modified: the
// restored values are compared with the preset's own, not taken as the new reference.
TEST_F (PresetManagerTest, ARestoreComparesTheRestoredValuesWithTheNamedPresets)
{
    setPlain ("ratio_B", 0.7f);
    presets.saveUser ("Mine");

    struct Case
    {
        const char* what;
        const char* preset;
        bool isUser;
        bool moveThresholdBeforeSaving;
        bool deleteThePresetAfterSaving;
        const char* expectedCurrent;
        bool expectedModified;
    };
    const Case cases[] = {
        { "factory preset, saved right after loading it", "Kick Gate & Punch", false, false, false, "Kick Gate & Punch",
          false },
        { "factory preset with Threshold A moved", "Kick Gate & Punch", false, true, false, "Kick Gate & Punch", true },
        { "user preset, saved right after loading it", "Mine", true, false, false, "Mine", false },
        { "user preset with Threshold A moved", "Mine", true, true, false, "Mine", true },
        // A preset that is gone leaves nothing to compare with: the restored values are the reference.
        { "deleted user preset with Threshold A moved", "Mine", true, true, true, "Init", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presets.load (indexOf (c.preset, c.isUser));
        if (c.moveThresholdBeforeSaving)
            setPlain ("threshold_A", plain ("threshold_A") > 0.0f ? -20.0f : 10.0f);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        const auto file = currentEntry().file;
        const auto text = file.loadFileAsString();
        if (c.deleteThePresetAfterSaving)
            ASSERT_TRUE (presets.deleteUser (presets.getCurrent()));

        presets.load (indexOf ("Brickwall", false));
        processor.setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_EQ (currentEntry().name, c.expectedCurrent);
        EXPECT_EQ (presets.isModified(), c.expectedModified);

        if (c.deleteThePresetAfterSaving)
        {
            file.replaceWithText (text);
            presets.refresh();
        }
    }
}

// Saved values are written as the shortest text that a load reads back as the very same float.
TEST (PresetFile, ValuesAreWrittenAsTheShortestTextThatReadsBackBitExactly)
{
    const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };
    const auto written = [] (float plain) {
        const auto document = velmar::presetfile::makeDocument ("Velmar Twin", "Short", { { "threshold_A", plain } });
        return juce::parseXML (document.toString());
    };

    struct Case
    {
        float plain;
        const char* text;
    };
    const Case cases[] = {
        { 3.0f, "3" },
        { 0.1f, "0.1" },
        { -30.5f, "-30.5" },
        { 1.0e-30f, "1e-30" },
        { 1.0f / 3.0f, "0.33333334" },
        { 3.0000002f, "3.0000002" },
        { 0.0f, "0" },
        { 20000.0f, "20000" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto xml = written (c.plain);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildByName ("PARAM")->getStringAttribute ("value"), c.text);
        EXPECT_TRUE (sameBits (*velmar::presetfile::plainValueFor (*xml, "threshold_A"), c.plain));
    }

    // Any finite float, not only tidy ones, comes back unchanged and never longer than the
    // 9 significant digits a float needs.
    std::mt19937 random (7);
    for (int i = 0; i < 20000; ++i)
    {
        const auto bits = random();
        float plain;
        std::memcpy (&plain, &bits, sizeof (float));
        if (! std::isfinite (plain) || std::fpclassify (plain) == FP_SUBNORMAL)
            continue;

        const auto xml = written (plain);
        const auto back = *velmar::presetfile::plainValueFor (*xml, "threshold_A");
        ASSERT_TRUE (sameBits (back, plain)) << bits << " came back as " << back;
        EXPECT_LE (xml->getChildByName ("PARAM")->getStringAttribute ("value").length(), 15) << bits;
    }
}
