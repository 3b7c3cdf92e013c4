// Found by the concurrency storm: after restoring a state that lacked some values, the next save
// left those parameters' entries without a value until the parameter happened to move. Whatever
// was restored, a save must name every parameter once, with the value it holds.

#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "support/PresetTestSupport.h"

namespace
{
juce::MemoryBlock envelope (const char* text, juce::uint32 length)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) length);
    out.write (text, std::strlen (text));
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock envelope (const char* text) { return envelope (text, (juce::uint32) std::strlen (text)); }
} // namespace

TEST (StateWholeness, ASaveAfterAnyRestoreNamesEveryValue)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };
    const Case cases[] = {
        { "a bare root", envelope ("<VelmarTwin presetName=\"Init\" presetIsUser=\"0\"/>") },
        { "entries without values",
          envelope ("<VelmarTwin><PARAM id=\"hard_A\"/><PARAM id=\"link\"/><PARAM id=\"threshold_B\" "
                    "value=\"-20\"/></VelmarTwin>") },
        { "a root tag cut off by a length past the data", envelope ("<VelmarTwin", 0x7fffffffu) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const velmar::test::ScopedConfigHome home;
        velmar::VelmarTwinAudioProcessor processor;
        processor.setStateInformation (c.blob.getData(), (int) c.blob.getSize());

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);

        for (auto* p : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            const auto* child = xml->getChildByAttribute ("id", ranged->getParameterID());
            ASSERT_NE (child, nullptr) << ranged->getParameterID();
            ASSERT_TRUE (child->hasAttribute ("value")) << ranged->getParameterID();
            EXPECT_NEAR (child->getDoubleAttribute ("value"), ranged->convertFrom0to1 (ranged->getValue()), 1e-4)
                << ranged->getParameterID();
        }

        // And the save restores to the same values in a fresh instance.
        velmar::VelmarTwinAudioProcessor reopened;
        reopened.setStateInformation (saved.getData(), (int) saved.getSize());
        for (int i = 0; i < processor.getParameters().size(); ++i)
            EXPECT_NEAR (reopened.getParameters()[i]->getValue(), processor.getParameters()[i]->getValue(), 1e-6f) << i;
    }
}
