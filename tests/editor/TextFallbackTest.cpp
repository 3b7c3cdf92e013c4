#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/JuceCompat.h"
#include "editor/TextFallback.h"

namespace tf = velmar::textfallback;

namespace
{
struct Script
{
    const char* name;
    const char* utf8;
};

// One preset name a user might type in each script the panel promises to draw.
const Script scripts[] = {
    { "Latin",
      "Gr\xc3\xb6\xc3\x9f"
      "e" },
    { "Cyrillic", "\xd0\xa1\xd0\xb6\xd0\xb0\xd1\x82\xd0\xb8\xd0\xb5" },
    { "Greek", "\xce\xa3\xcf\x85\xce\xbc\xcf\x80\xce\xaf\xce\xb5\xcf\x83\xce\xb7" },
    { "CJK", "\xe9\xbc\x93 \xe5\x8e\x8b\xe7\xbc\xa9" },
    { "Arabic", "\xd8\xb6\xd8\xba\xd8\xb7" },
    { "Hebrew", "\xd7\x93\xd7\x97\xd7\x99\xd7\xa1\xd7\x94" },
};

void PrintTo (const Script& script, std::ostream* os) { *os << script.name; }

// The panel's own face, as the preset strip and the menus use it.
juce::Font panelFont() { return juce::Font (juce::FontOptions().withHeight (24.0f)); }

// Whether any font installed here has the character, by fontconfig's own command-line query.
bool systemHasFontFor (juce::juce_wchar c)
{
    juce::ChildProcess fcList;
    const auto query = ":charset=" + juce::String::toHexString ((int) c);
    if (! fcList.start (juce::StringArray { "fc-list", query, "family" }))
        return false;
    return fcList.readAllProcessOutput().trim().isNotEmpty();
}

// A character drawn alone, white on transparent, through the helper.
juce::Image drawn (const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, 160, 48, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    tf::drawLine (g, text, panelFont(), image.getBounds().toFloat(), juce::Justification::centred);
    return image;
}

int inkedPixels (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 64 ? 1 : 0;
    return n;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

class ScriptNames : public ::testing::TestWithParam<Script>
{};

// Each letter of a name must come out as a glyph of its own: a box for a missing glyph looks the
// same for every character and the same as the box of a character no font has, so both tell.
TEST_P (ScriptNames, DrawTheirOwnGlyphs)
{
    const auto text = juce::String::fromUTF8 (GetParam().utf8);

    std::vector<juce::juce_wchar> letters;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c != ' ')
            if (std::find (letters.begin(), letters.end(), c) == letters.end())
                letters.push_back (c);

    if (! systemHasFontFor (letters.front()))
        GTEST_SKIP() << "no font on this machine has U+" << juce::String::toHexString ((int) letters.front())
                     << " (scripts/setup.sh test installs one)";

    EXPECT_GT (inkedPixels (drawn (text)), 40);

    const auto box = drawn (juce::String::charToString (0x10fffd));
    std::vector<juce::Image> glyphs;
    for (const auto c : letters)
    {
        const auto image = drawn (juce::String::charToString (c));
        const auto hex = juce::String::toHexString ((int) c);
        EXPECT_GT (inkedPixels (image), 8) << "U+" << hex << " draws nothing";
        EXPECT_FALSE (samePixels (image, box)) << "U+" << hex << " draws the missing-glyph box";
        for (const auto& other : glyphs)
            EXPECT_FALSE (samePixels (image, other)) << "U+" << hex << " draws the same as another letter";
        glyphs.push_back (image);

        // The face the save dialog's text box switches to draws it as well.
        EXPECT_TRUE (tf::hasGlyph (tf::fontForWholeText (text, panelFont()), c)) << "U+" << hex;
    }
}

INSTANTIATE_TEST_SUITE_P (TextFallback, ScriptNames, ::testing::ValuesIn (scripts),
                          [] (const auto& script) { return std::string (script.param.name); });

// A name the panel's face has is left to it; one it lacks takes a face fontconfig says has it,
// one face for the whole ideographic run, with the space between its characters drawn in it too.
TEST (TextFallback, OnlyMissingCharactersTakeAnotherFace)
{
    const auto latin = juce::String::fromUTF8 (scripts[0].utf8);
    const auto runs = tf::runsOf (latin, panelFont(), juce::Colours::white);
    ASSERT_EQ (runs.getNumAttributes(), 1);
    EXPECT_EQ (runs.getAttribute (0).font, panelFont());

    const auto cjk = juce::String::fromUTF8 (scripts[3].utf8);
    if (! systemHasFontFor (cjk[0]))
        GTEST_SKIP() << "no font on this machine has U+9F13 (scripts/setup.sh test installs one)";

    const auto mixed = "Kick " + cjk;
    const auto mixedRuns = tf::runsOf (mixed, panelFont(), juce::Colours::white);
    ASSERT_EQ (mixedRuns.getNumAttributes(), 2);
    EXPECT_EQ (mixedRuns.getAttribute (0).range, juce::Range<int> (0, 5));
    EXPECT_EQ (mixedRuns.getAttribute (1).range, juce::Range<int> (5, mixed.length()));
    EXPECT_FLOAT_EQ (mixedRuns.getAttribute (1).font.getHeight(), panelFont().getHeight());

    const auto face = tf::fallbackFaceFor (cjk[0], panelFont());
    EXPECT_TRUE (face.family.isNotEmpty());
    EXPECT_TRUE (juce::File (face.file).existsAsFile()) << face.file;
    EXPECT_EQ (tf::fallbackFaceFor ('K', panelFont()).family, juce::String());
}

// Right-to-left names read in display order, numbers and brackets as a reader expects them, and
// Arabic letters joined where the face has the joined forms.
TEST (TextFallback, RightToLeftNamesAreShownInDisplayOrder)
{
    struct Case
    {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        { "Gr\xc3\xb6\xc3\x9f"
          "e 2",
          "Gr\xc3\xb6\xc3\x9f"
          "e 2" },
        { "\xd7\x93\xd7\x97\xd7\x99\xd7\xa1\xd7\x94", "\xd7\x94\xd7\xa1\xd7\x99\xd7\x97\xd7\x93" },
        { "Kick \xd7\x93\xd7\x97\xd7\x99\xd7\xa1\xd7\x94 2", "Kick 2 \xd7\x94\xd7\xa1\xd7\x99\xd7\x97\xd7\x93" },
        { "\xd7\x93\xd7\x97\xd7\x99\xd7\xa1\xd7\x94 (12)", "(12) \xd7\x94\xd7\xa1\xd7\x99\xd7\x97\xd7\x93" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tf::displayForm (juce::String::fromUTF8 (c.typed), panelFont()), juce::String::fromUTF8 (c.shown))
            << c.typed;

    // Dad, ghain, tah: initial, medial and final forms, shown right to left.
    const auto arabic = juce::String::fromUTF8 (scripts[4].utf8);
    if (! tf::hasGlyph (panelFont(), 0xfebf) && tf::fallbackFaceFor (0xfebf, panelFont()).family.isEmpty())
        GTEST_SKIP() << "no face on this machine has the joined Arabic forms";
    const juce::juce_wchar joined[] = { 0xfec2, 0xfed0, 0xfebf, 0 };
    EXPECT_EQ (tf::displayForm (arabic, panelFont()), juce::String (joined));
}
