/*
 * Checks that the processor's host state survives a save and restore through getStateInformation
 * and setStateInformation. Each test gets a blob either from save or by packing edited XML text
 * with wrap, then passes it to restore. It then compares the normalised values from values(), the
 * change notifications caught by ParameterEvents, and the preset manager's current entry and
 * modified flag. moveEverything first gives every parameter a non-default value, so a restore that
 * fell back to defaults would show.
 */
#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "support/PresetTestSupport.h"

namespace
{
class HostStateTest : public ::testing::Test
{
protected:
    // Declared before processor, so it is built first and destroyed last, around the processor's
    // whole lifetime.
    velmar::test::ScopedConfigHome home;
    velmar::VelmarTwinAudioProcessor processor;

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        return *processor.getParameterState().getParameter (id);
    }
    // Reads the plain value in the parameter's own unit from the normalised value the host sees.
    // setPlain goes the other way and notifies the host, as an edit would.
    float plain (const juce::String& id) { return param (id).convertFrom0to1 (param (id).getValue()); }
    void setPlain (const juce::String& id, float v) { param (id).setValueNotifyingHost (param (id).convertTo0to1 (v)); }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    void restore (const juce::MemoryBlock& blob)
    {
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    // Packs XML text into the same binary envelope the processor writes, so edited trees can be
    // fed to restore. The text given must be well-formed XML, because the parsed element is used
    // directly.
    static juce::MemoryBlock wrap (const juce::String& xmlText)
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), blob);
        return blob;
    }

    // Normalised values in host parameter order, which the tests compare index by index before and
    // after a restore.
    std::vector<float> values()
    {
        std::vector<float> v;
        for (auto* p : processor.getParameters())
            v.push_back (p->getValue());
        return v;
    }

    // Sets every parameter away from its default, differently per channel.
    void moveEverything()
    {
        int i = 0;
        for (auto* p : processor.getParameters())
        {
            // Booleans take the opposite of their default. Others land near the far end from their
            // default, offset by 0.01 per host index. Example: a default of 0.5 at index 3 gives
            // flipped 0.5, which is not above 0.5, so the value is 0.1 + 0.03 = 0.13.
            const auto flipped = 1.0f - p->getDefaultValue();
            const auto off = 0.01f * (float) i++;
            p->setValueNotifyingHost (p->isBoolean() ? flipped : (flipped > 0.5f ? 0.9f - off : 0.1f + off));
        }
    }

    // The state text with the given PARAM removed, as a state from an older build would read.
    juce::String stateWithout (const juce::String& id)
    {
        auto xml = processor.getParameterState().copyState().createXml();
        // The break right after the removal keeps the loop from advancing past the deleted child,
        // and it means only the first PARAM with that id is removed.
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") == id)
            {
                xml->removeChildElement (child, true);
                break;
            }
        return xml->toString();
    }
};
} // namespace

TEST_F (HostStateTest, FreshStateIsTheEnvelopeAroundASingleLineTreeOfDefaults)
{
    const auto blob = save();
    const auto* bytes = static_cast<const uint8_t*> (blob.getData());
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The length field counts only the text. The blob is 4 magic bytes, 4 length bytes, the UTF-8
    // text and a closing zero byte, hence size minus 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) blob.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VelmarTwin>")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 0); // no preset or scale until something sets them
    // One PARAM child per host parameter. The values below are plain, not normalised: ratio_A
    // holds the knob position 0.5.
    EXPECT_EQ (xml->getNumChildElements(), 25);
    struct Expect
    {
        const char* id;
        double value;
    };
    for (const auto& e : { Expect { "link", 1 }, Expect { "power", 1 }, Expect { "scExternal", 0 },
                           Expect { "gate_A", -70 }, Expect { "threshold_B", -10 }, Expect { "ratio_A", 0.5 } })
        EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", e.id)->getDoubleAttribute ("value"), e.value) << e.id;
}

TEST_F (HostStateTest, RestoreBringsBackEveryParameterAndTellsTheHostOfEachChange)
{
    // The order matters. The preset is saved after moveEverything so it matches the values. The
    // blob is taken last, so it carries the preset name, these values and a uiScale of 1.25.
    moveEverything();
    processor.getPresetManager().saveUser ("Saved");
    processor.getParameterState().state.setProperty ("uiScale", 1.25, nullptr);
    const auto saved = values();
    const auto blob = save();

    // Change every other parameter, so the untouched ones show they are left alone.
    const auto params = processor.getParameters();
    juce::StringArray changed, untouched;
    for (int i = 0; i < params.size(); ++i)
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID();
        // Even host indices go back to defaults and must appear in the notifications. Odd ones
        // keep their moved values and must not be notified again, so a restore reports only values
        // that really change.
        if (i % 2 == 0)
        {
            params[i]->setValueNotifyingHost (params[i]->getDefaultValue());
            changed.add (id);
        }
        else
        {
            untouched.add (id);
        }
    }
    processor.getParameterState().state.setProperty ("uiScale", 2.0, nullptr);
    // Precondition: the edits must leave the preset marked modified. Otherwise the later check
    // that restore clears the flag would prove nothing.
    ASSERT_TRUE (processor.getPresetManager().isModified());

    velmar::test::ParameterEvents events (processor);
    restore (blob);

    const auto restored = values();
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_NEAR (restored[i], saved[i], 1e-6f) << i;

    EXPECT_EQ (events.gestures(), 0); // a restore is not a user edit
    const auto notified = events.changedIds();
    for (const auto& id : changed)
        EXPECT_TRUE (notified.contains (id)) << id;
    for (const auto& id : untouched)
        EXPECT_FALSE (notified.contains (id)) << id;

    EXPECT_EQ ((double) processor.getParameterState().state.getProperty ("uiScale"), 1.25);
    EXPECT_EQ (processor.getPresetManager().getEntries()[(size_t) processor.getPresetManager().getCurrent()].name,
               "Saved");
    EXPECT_FALSE (processor.getPresetManager().isModified()); // saved right after the preset: nothing differs
}

TEST_F (HostStateTest, UnreadableBlobsChangeNothing)
{
    moveEverything();
    const auto good = save();
    const auto goodText = juce::String::fromUTF8 ((const char*) good.getData() + 8, (int) good.getSize() - 9);

    // The state to protect is a loaded preset with an edit on top. Any case that was partly
    // applied would then show in the values, the tree, the current index or the modified flag.
    processor.getPresetManager().load (5);
    setPlain ("threshold_A", 3.0f); // modified on top of the preset

    // The envelope by hand: magic, a length field, the text as given.
    const auto envelope = [] (juce::uint32 magic, juce::uint32 length, const juce::String& text) {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt ((int) length);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        return out.getMemoryBlock();
    };
    // The length a real blob carries, so cases using it fail on something other than the length.
    const auto length = (juce::uint32) goodText.getNumBytesAsUTF8();
    constexpr juce::uint32 magic = 0x21324356;

    // Halving cuts through the text and drops the closing zero, so the length field promises more
    // bytes than remain.
    auto truncated = good;
    truncated.setSize (good.getSize() / 2);

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };
    const Case cases[] = {
        { "empty", {} },
        { "header only", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", envelope (0x21324357, length, goodText) },
        { "zero length", envelope (magic, 0, goodText) },
        { "length beyond 2 GB", envelope (magic, 0x80000000u, goodText) },
        { "length beyond the data of a cut-off blob", truncated },
        { "not XML", envelope (magic, 9, "not xml!!") },
        { "another plug-in's tree", envelope (magic, length, goodText.replace ("VelmarTwin", "SomeoneElse")) },
        { "tag differing in case", envelope (magic, length, goodText.replace ("VelmarTwin", "velmartwin")) },
    };

    // A snapshot taken after the preset edit. Every case must leave all four of these exactly as
    // they are.
    const auto values = this->values();
    const auto tree = processor.getParameterState().state.createXml()->toString();
    const auto current = processor.getPresetManager().getCurrent();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.setStateInformation (c.blob.getData(), (int) c.blob.getSize());
        EXPECT_EQ (this->values(), values);
        EXPECT_EQ (processor.getParameterState().state.createXml()->toString(), tree);
        EXPECT_EQ (processor.getPresetManager().getCurrent(), current);
        EXPECT_TRUE (processor.getPresetManager().isModified());
    }
}

// Only the bytes present are read, so a length field that overstates an intact blob still loads.
TEST_F (HostStateTest, LengthFieldBeyondAnIntactBlobReadsTheBytesPresent)
{
    moveEverything();
    auto blob = save();
    const auto saved = values();
    static_cast<juce::uint8*> (blob.getData())[5] = 0x7f; // length grows by ~8 MB

    // Loading Init moves every parameter off the moved values, so matching values afterwards can
    // only come from the blob.
    processor.getPresetManager().load (0);
    restore (blob);
    EXPECT_EQ (values().size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_NEAR (values()[i], saved[i], 1e-6f) << i;
}

TEST_F (HostStateTest, StatesFromBeforeTheLinkSwitchRestoreUnlinked)
{
    struct Case
    {
        const char* what;
        bool dropLink;
        float savedLink;
        float expected;
    };
    const Case cases[] = {
        { "no link value: unlinked, though the default is linked", true, 1.0f, 0.0f },
        { "saved linked", false, 1.0f, 1.0f },
        { "saved unlinked", false, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case writes the link value it saves and takes the text, with or without the link
        // PARAM. It then sets the opposite value, so a restore that kept the current value would
        // fail.
        setPlain ("link", c.savedLink);
        const auto text =
            c.dropLink ? stateWithout ("link") : processor.getParameterState().copyState().createXml()->toString();
        setPlain ("link", 1.0f - c.savedLink);
        restore (wrap (text));
        EXPECT_EQ (plain ("link"), c.expected);
    }
}

TEST_F (HostStateTest, MissingOrValuelessParametersReturnToDefaults)
{
    moveEverything();
    auto xml = processor.getParameterState().copyState().createXml();
    // Four edits, one for each way an entry can be unusable: attack_A is gone, output_B has no
    // value, release_A holds text that is not a number, and an id that no parameter has is added
    // with a value.
    xml->removeChildElement (xml->getChildByAttribute ("id", "attack_A"), true);
    xml->getChildByAttribute ("id", "output_B")->removeAttribute ("value");
    xml->getChildByAttribute ("id", "release_A")->setAttribute ("value", "nan");
    xml->createNewChildElement ("PARAM")->setAttribute ("id", "fromTheFuture");
    xml->getChildByAttribute ("id", "fromTheFuture")->setAttribute ("value", 3);
    const auto threshold = plain ("threshold_A");

    restore (wrap (xml->toString()));
    // Each unusable entry yields the table default (3 ms attack, 0 dB output, 0.15 s release).
    // threshold_A, which is present and valid, keeps its moved value.
    EXPECT_FLOAT_EQ (plain ("attack_A"), 3.0f);
    EXPECT_FLOAT_EQ (plain ("output_B"), 0.0f);
    EXPECT_FLOAT_EQ (plain ("release_A"), 0.15f);
    EXPECT_FLOAT_EQ (plain ("threshold_A"), threshold);
    // Unknown entries ride along in the tree for whichever build understands them.
    EXPECT_TRUE (processor.getParameterState().state.getChildWithProperty ("id", "fromTheFuture").isValid());
}

TEST_F (HostStateTest, RestoreReselectsTheNamedPresetByNameAndKind)
{
    // Saving makes the new user preset current, so its index is read right away.
    processor.getPresetManager().saveUser ("Brickwall"); // a user preset sharing a factory name
    const auto userIndex = processor.getPresetManager().getCurrent();
    const auto factoryIndex = 27; // "Brickwall" in the factory list

    struct Case
    {
        const char* attributes;
        int expected;
    };
    // A user flag of 1 picks the user copy, and 0 or no flag picks the factory one. A name with no
    // match, or no name at all, falls back to index 0, Init.
    const Case cases[] = {
        { "presetName=\"Brickwall\" presetIsUser=\"1\"", userIndex },
        { "presetName=\"Brickwall\" presetIsUser=\"0\"", factoryIndex },
        { "presetName=\"Brickwall\"", factoryIndex },
        { "presetName=\"Init\" presetIsUser=\"0\"", 0 },
        { "presetName=\"Deleted Long Ago\" presetIsUser=\"1\"", 0 },
        { "", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        // The values are those of the preset the case expects, as a host saves them right after
        // that preset was chosen; only the naming attributes differ from case to case.
        processor.getPresetManager().load (c.expected);
        const auto saved = save();
        auto state = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (state, nullptr);
        // Both naming attributes are stripped before the case's own are copied in, so a case with
        // fewer attributes cannot inherit the saved ones.
        state->removeAttribute ("presetName");
        state->removeAttribute ("presetIsUser");
        const auto naming = juce::parseXML (juce::String ("<VelmarTwin ") + c.attributes + "/>");
        for (int i = 0; i < naming->getNumAttributes(); ++i)
            state->setAttribute (naming->getAttributeName (i), naming->getAttributeValue (i));

        // Preset 12 is loaded only to move away. The current index and the unmodified flag
        // afterwards must therefore come from the restore reselecting by name.
        processor.getPresetManager().load (12);
        restore (wrap (state->toString()));
        EXPECT_EQ (processor.getPresetManager().getCurrent(), c.expected);
        EXPECT_FALSE (processor.getPresetManager().isModified());
    }
}
