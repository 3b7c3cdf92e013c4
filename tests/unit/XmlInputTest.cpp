/*
 * Checks the guards in front of the framework's XML parser against hand-built inputs. parseText
 * returns nullptr for any text it refuses and a tree otherwise, while refusalOf names the reason;
 * textFromBytes stops at the first zero byte and gives an empty string for bytes that are not
 * valid UTF-8. Nesting depth is measured against maxNesting before parsing. readRegularFile, given
 * a byte limit, returns data or a problem string, and whyFolderCannotBeListed returns an empty
 * string when it has no objection.
 */
#include <gtest/gtest.h>

#include "input/FileInput.h"
#include "input/XmlInput.h"

#include <string>

#include <sys/stat.h>
#include <unistd.h>

// Every state blob and preset file reaches the framework's XML parser through these guards.
// What the plug-in writes must pass them unchanged; the shapes that hang or overrun the parser
// must never get through.

TEST (XmlInputTest, TextTheFrameworkWritesReadsBackUnchanged)
{
    // The name holds every character XML must escape, a newline, a tab and multi-byte UTF-8, and
    // the tiny double needs an exponent, so what the framework writes for them must pass the
    // guards.
    juce::XmlElement tree ("VelmarTwin");
    tree.setAttribute ("presetName", juce::String::fromUTF8 ("A&B <\"Vox\"> 'Bus'\n\tR\xc3\xa9gie \xe2\x88\x9e:1"));
    tree.createNewChildElement ("PARAM")->setAttribute ("id", "threshold_A");
    tree.createNewChildElement ("PARAM")->setAttribute ("value", 1.0e-300);

    const auto text = tree.toString();
    const auto parsed = velmar::xml::parseText (text);
    ASSERT_NE (parsed, nullptr) << text;
    // Passing false also requires the attributes to come back in the same order.
    EXPECT_TRUE (parsed->isEquivalentTo (&tree, false));
}

TEST (XmlInputTest, TextThatIsNotOursIsRefusedBeforeParsing)
{
    struct Case
    {
        const char* what;
        const char* text;
    };
    // Each text is short and is refused for its form alone: processing instructions, a document
    // type, malformed or out-of-range references, or a ten-digit exponent.
    const Case cases[] = {
        { "processing instruction before text", "<a><?x?>b</a>" },
        { "processing instruction before the declaration ends", "<?xml version=\"1.0\"<?x?>><a/>" },
        { "document type", "<!DOCTYPE a [<!ENTITY e \"<b>&#x\">]><a>&e;</a>" },
        { "reference that is markup", "<e>&<S>&#x;</e>" },
        { "reference without its semicolon", "<a b=\"&amp\"/>" },
        { "bare ampersand", "<a>fish & chips</a>" },
        { "character number without digits", "<a>&#x;</a>" },
        { "character number zero", "<a>&#0;</a>" },
        { "character number past Unicode", "<a>&#x110000;</a>" },
        { "character number with a letter", "<a>&#12a;</a>" },
        { "exponent of ten digits", "<a b=\"1e-4666666666\"/>" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (velmar::xml::parseText (c.text), nullptr) << c.what;
}

TEST (XmlInputTest, TextEndsAtTheFirstZeroByteAndMustBeUtf8)
{
    // The array holds a zero byte mid-text; sizeof minus one passes every byte but the final
    // terminator, so the processing instruction after the zero is never seen.
    const char afterZero[] = "<a>&#x\0<?x?>b</a>";
    EXPECT_EQ (velmar::xml::textFromBytes (afterZero, sizeof (afterZero) - 1), "<a>&#x");

    struct Case
    {
        const char* what;
        const char* bytes;
        bool readable;
    };
    // Each case's bytes sit inside an attribute value with plain ASCII around them, so only they
    // decide the outcome; readable means non-empty text, refused means an empty string.
    const Case cases[] = {
        { "Latin-1", "R\xe9gie", false },
        { "two, three and four bytes", "R\xc3\xa9gie \xe2\x88\x9e:1 \xf0\x9f\x8e\x9b \xf4\x8f\xbf\xbf", true },
        { "overlong zero", "a\xc0\x80", false },
        { "overlong two-byte form", "\xc1\xbf", false },
        { "overlong three-byte form", "\xe0\x9f\xbf", false },
        { "overlong four-byte form", "\xf0\x88\x9e\x95", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "past U+10FFFF", "\xf4\x90\x80\x80", false },
        { "five-byte form", "\xf8\x88\x80\x80\x80", false },
        { "cut off", "\xe2\x88", false },
        { "continuation byte alone", "\x80", false },
    };

    for (const auto& c : cases)
    {
        const auto bytes = std::string ("<a n=\"") + c.bytes + "\"/>";
        EXPECT_EQ (velmar::xml::textFromBytes (bytes.data(), bytes.size()).isNotEmpty(), c.readable) << c.what;
    }
}

namespace
{
// Builds depth opening strings followed by depth closing strings; an empty close gives levels that
// are never closed.
std::string nested (int depth, const std::string& open, const std::string& close)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}
} // namespace

// The parser recurses once per level, so nesting is counted before it runs; markup that the
// count would read differently from the parser (and so could hide levels from it) is refused.
TEST (XmlInputTest, NestingIsCountedBeforeTheParserRecursesIntoIt)
{
    using velmar::xml::maxNesting;
    const auto deepest = maxNesting;
    struct Case
    {
        const char* what;
        std::string text;
        bool parsed;
    };
    // The first case passes with an attribute on each level and the second fails one level deeper,
    // pinning the limit; later cases hide closing markup in quotes, comments or CDATA, or bend tag
    // syntax.
    const Case cases[] = {
        { "as deep as the limit", nested (deepest, "<a x=\"1\">", "</a>"), true },
        { "one level deeper", nested (deepest + 1, "<a>", "</a>"), false },
        { "thirty thousand levels", nested (30000, "<a>", "</a>"), false },
        { "levels never closed", nested (30000, "<a>", ""), false },
        { "levels after a declaration and a comment",
          "<?xml version=\"1.0\"?><!-- <b> -->" + nested (30000, "<a>", "</a>"), false },
        { "'/>' inside a quoted value does not close", nested (deepest + 1, "<a v=\"/>\" w='/>'>", "</a>"), false },
        { "a closing tag in a comment does not close", nested (deepest + 1, "<a><!-- </a> -->", "</a>"), false },
        { "a closing tag in CDATA does not close", nested (deepest + 1, "<a><![CDATA[</a>]]>", "</a>"), false },
        { "markup in comments and CDATA is not counted",
          "<a><!--" + nested (100, "<b>", "") + "--><![CDATA[" + nested (100, "<c>", "") + "]]></a>", true },
        { "a quote where no value starts", "<a \"/>\">" + nested (100, "<b>", "</b>") + "</a>", false },
        { "a gap after '<'", "<a>< b/></a>", false },
        { "a comment inside a tag", "<a <!-- x -->/>", false },
        { "anything after the root is not read", "<a/>" + nested (30000, "<b>", ""), true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (velmar::xml::parseText (juce::String::fromUTF8 (c.text.c_str())) != nullptr, c.parsed) << c.what;

    // The reason text embeds the current maxNesting value.
    EXPECT_EQ (velmar::xml::refusalOf (nested (30000, "<a>", "</a>")),
               "it nests elements more than " + juce::String (maxNesting) + " levels deep");
}

// A file in the preset folder is read only when it is a plain file of a sensible size: a pipe
// would block the host, a link to a device would fill its memory.
TEST (XmlInputTest, OnlyRegularFilesOfBoundedSizeAreRead)
{
    const juce::TemporaryFile folderFile;
    const auto folder = folderFile.getFile();
    ASSERT_TRUE (folder.createDirectory());

    const auto small = folder.getChildFile ("small");
    small.replaceWithText ("<a/>");
    const auto large = folder.getChildFile ("large");
    large.replaceWithText (juce::String::repeatedString ("x", 2000));
    const auto pipe = folder.getChildFile ("pipe");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zeros = folder.getChildFile ("zeros");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zeros, false));
    const auto locked = folder.getChildFile ("locked");
    locked.replaceWithText ("<a/>");
    locked.setReadOnly (true);
    // Mode 0 removes every permission, so opening locked for reading fails with permission denied.
    chmod (locked.getFullPathName().toRawUTF8(), 0);

    struct Case
    {
        juce::File file;
        juce::String problem;
    };
    // With a limit of 1024 bytes the 2000-byte file is refused; an empty problem means the file
    // was read.
    const Case cases[] = {
        { small, {} },
        { large, "it is larger than 1.0 KB" },
        { pipe, "it is not a regular file" },
        { zeros, "it is not a regular file" },
        { folder, "it is a folder" },
        { folder.getChildFile ("gone"), "it no longer exists" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmar::readRegularFile (c.file, 1024).problem, c.problem) << c.file.getFileName();

    EXPECT_EQ (velmar::readRegularFile (small, 1024).data.toString(), "<a/>");
    // A process with effective uid 0 can read a mode-0 file, so the permission check runs only for
    // other users.
    if (geteuid() != 0)
        EXPECT_EQ (velmar::readRegularFile (locked, 1024).problem, "it cannot be read (Permission denied)");

    EXPECT_EQ (velmar::whyFolderCannotBeListed (folder), "");
    // A folder that does not exist draws no objection, while a plain file does.
    EXPECT_EQ (velmar::whyFolderCannotBeListed (folder.getChildFile ("gone")), "");
    EXPECT_EQ (velmar::whyFolderCannotBeListed (small), "it is a file, not a folder");
    // Gives the owner read and write again on locked.
    chmod (locked.getFullPathName().toRawUTF8(), 0600);
}
