// What an LV2 host reads about the plug-in before it loads any code: the bundle's Turtle files.
// They must pass the LV2 validator (Debian's lv2-dev, with sordi) and say what a host needs to
// file the plug-in under dynamics, credit its licence and maintainer, and offer its side-chain.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
juce::File lv2Bundle()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("VELMAR_LV2_BUNDLE", VELMAR_LV2_BUNDLE));
}

// The files a host reads at the least; any other Turtle file in the bundle is checked too.
const juce::StringArray turtleFiles { "manifest.ttl", "dsp.ttl", "ui.ttl", "presets.ttl" };

struct ValidatorError
{
    juce::String message, subject, predicate, object;
};

// The validator prints each error as its message and then the statement, one term per line.
std::vector<ValidatorError> parseErrors (const juce::String& output)
{
    juce::StringArray lines;
    lines.addLines (output);
    std::vector<ValidatorError> errors;
    for (int i = 0; i < lines.size(); ++i)
    {
        if (! lines[i].startsWith ("error: "))
            continue;
        ValidatorError e { lines[i].fromFirstOccurrenceOf ("error: ", false, false).trim(), {}, {}, {} };
        juce::StringArray terms;
        for (int j = i + 1; j < lines.size() && terms.size() < 3 && ! lines[j].startsWith ("error: "); ++j)
            if (lines[j].trim().isNotEmpty())
                terms.add (lines[j].trim());
        e.subject = terms[0];
        e.predicate = terms[1];
        e.object = terms[2];
        errors.push_back (e);
    }
    return errors;
}

} // namespace

TEST (Lv2Metadata, ValidatorFindsNothing)
{
    const auto bundle = lv2Bundle();
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

    // The validator's script passes its arguments unquoted, so the files go to a path without spaces.
    const auto scratch = juce::File::createTempFile ("velmar-lv2-ttl");
    ASSERT_TRUE (scratch.createDirectory());
    juce::StringArray command { "lv2_validate" };
    for (const auto& name : turtleFiles)
        EXPECT_TRUE (bundle.getChildFile (name).existsAsFile()) << name;
    for (const auto& file : bundle.findChildFiles (juce::File::findFiles, false, "*.ttl"))
    {
        ASSERT_TRUE (file.copyFileTo (scratch.getChildFile (file.getFileName()))) << file.getFileName();
        command.add (scratch.getChildFile (file.getFileName()).getFullPathName());
    }

    juce::ChildProcess validator;
    ASSERT_TRUE (validator.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        << "lv2_validate missing (Debian's lv2-dev and sordi; scripts/setup.sh installs them)";
    const auto output = validator.readAllProcessOutput();
    validator.waitForProcessToFinish (60000);
    scratch.deleteRecursively();

    ASSERT_TRUE (output.contains ("Found ")) << "the validator did not run: " << output;

    for (const auto& e : parseErrors (output))
        ADD_FAILURE() << e.message << "\n  " << e.subject << "\n  " << e.predicate << "\n  " << e.object;
}

TEST (Lv2Metadata, HostsFindTheClassLicenceMaintainerAndSideChain)
{
    const auto dsp = lv2Bundle().getChildFile ("dsp.ttl").loadFileAsString();
    ASSERT_TRUE (dsp.isNotEmpty());

    EXPECT_TRUE (dsp.contains ("a lv2:Plugin , lv2:CompressorPlugin")) << "filed under no category";
    EXPECT_TRUE (dsp.contains ("doap:license <https://spdx.org/licenses/GPL-3.0-or-later>"));
    EXPECT_FALSE (dsp.contains ("<>")) << "an empty e-mail shows in hosts as a file path";
    EXPECT_TRUE (dsp.contains ("foaf:mbox <mailto:"));

    // Each audio port by name, and the side-chain's marked as such.
    for (const auto* name :
         { "Input Left", "Input Right", "Sidechain Left", "Sidechain Right", "Output Left", "Output Right" })
    {
        SCOPED_TRACE (name);
        const auto port = dsp.fromFirstOccurrenceOf (juce::String ("lv2:name \"") + name + "\"", false, false)
                              .upToFirstOccurrenceOf ("]", false, false);
        ASSERT_TRUE (port.isNotEmpty()) << "no port named " << name;
        EXPECT_EQ (port.contains ("lv2:isSideChain"), juce::String (name).startsWith ("Sidechain"));
    }
    EXPECT_FALSE (dsp.contains ("Audio In ")) << "a port kept its generic name";
}
