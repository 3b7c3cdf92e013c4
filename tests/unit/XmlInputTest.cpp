#include <gtest/gtest.h>

#include "model/XmlInput.h"

#include <string>

// Every state blob and preset file reaches the framework's XML parser through these guards.
// What the plug-in writes must pass them unchanged; the shapes that hang or overrun the parser
// must never get through.

TEST (XmlInputTest, TextTheFrameworkWritesReadsBackUnchanged)
{
    juce::XmlElement tree ("VelmarTwin");
    tree.setAttribute ("presetName", juce::String::fromUTF8 ("A&B <\"Vox\"> 'Bus'\n\tR\xc3\xa9gie \xe2\x88\x9e:1"));
    tree.createNewChildElement ("PARAM")->setAttribute ("id", "threshold_A");
    tree.createNewChildElement ("PARAM")->setAttribute ("value", 1.0e-300);

    const auto text = tree.toString();
    const auto parsed = velmar::xml::parseText (text);
    ASSERT_NE (parsed, nullptr) << text;
    EXPECT_TRUE (parsed->isEquivalentTo (&tree, false));
}

TEST (XmlInputTest, TextThatIsNotOursIsRefusedBeforeParsing)
{
    struct Case
    {
        const char* what;
        const char* text;
    };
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
    const char afterZero[] = "<a>&#x\0<?x?>b</a>";
    EXPECT_EQ (velmar::xml::textFromBytes (afterZero, sizeof (afterZero) - 1), "<a>&#x");

    struct Case
    {
        const char* what;
        const char* bytes;
        bool readable;
    };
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
