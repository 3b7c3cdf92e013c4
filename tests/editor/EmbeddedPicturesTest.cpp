/*
 * Checks the images compiled into the binary and the faceplate painted from one of them. A table
 * of pictures drives a byte-level check of each PNG header and a decode through JUCE's image
 * cache. The faceplate tests then sample the decoded panel image at the knob centres, lens
 * positions and button bounds that the Panel layout gives, so a picture and the layout constants
 * can't drift apart unnoticed. The last test renders a Faceplate component and compares it with
 * the same image.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "EditorTestSupport.h"
#include "editor/Faceplate.h"
#include "editor/Panel.h"

#include <cmath>
#include <cstring>

namespace
{
using velmar::test::luminance;
using velmar::test::pixelAt;

// One embedded image and what its header and decoded form must report; the table below holds one
// entry per resource.
struct Picture
{
    // BinaryData's identifier-style name, the only key getNamedResource accepts, as
    // LookupIsByResourceNameOnly checks.
    const char* resource;
    const char* fileName;
    // Raw bytes and their length as embedded; the header checks read these directly, before any
    // decoding.
    const char* data;
    int size;
    int width, height;
    // True selects PNG colour type 6 (RGBA) and false type 2 (RGB); the decoded image must agree.
    bool hasAlpha;
};

// Every picture is made at exactly the size of the control or LED slot that draws it unscaled.
const Picture pictures[] = {
    { "panel_png", "panel.png", BinaryData::panel_png, BinaryData::panel_pngSize, velmar::Panel::width,
      velmar::Panel::height, false },
    { "button_lit_png", "button_lit.png", BinaryData::button_lit_png, BinaryData::button_lit_pngSize,
      velmar::Panel::buttonWidth, velmar::Panel::buttonHeight, false },
    { "button_unlit_png", "button_unlit.png", BinaryData::button_unlit_png, BinaryData::button_unlit_pngSize,
      velmar::Panel::buttonWidth, velmar::Panel::buttonHeight, false },
    { "button_green_png", "button_green.png", BinaryData::button_green_png, BinaryData::button_green_pngSize,
      velmar::Panel::buttonWidth, velmar::Panel::buttonHeight, false },
    { "rocker_on_png", "rocker_on.png", BinaryData::rocker_on_png, BinaryData::rocker_on_pngSize,
      velmar::Panel::rockerWidth, velmar::Panel::rockerHeight, false },
    { "rocker_off_png", "rocker_off.png", BinaryData::rocker_off_png, BinaryData::rocker_off_pngSize,
      velmar::Panel::rockerWidth, velmar::Panel::rockerHeight, false },
    { "led_red_on_png", "led_red_on.png", BinaryData::led_red_on_png, BinaryData::led_red_on_pngSize, 33, 33, true },
    { "led_yellow_on_png", "led_yellow_on.png", BinaryData::led_yellow_on_png, BinaryData::led_yellow_on_pngSize, 33,
      33, true },
    { "led_green_on_png", "led_green_on.png", BinaryData::led_green_on_png, BinaryData::led_green_on_pngSize, 33, 33,
      true },
    { "link_on_png", "link_on.png", BinaryData::link_on_png, BinaryData::link_on_pngSize, 30, 17, false },
};

// Reads four bytes most significant first, the order PNG stores its header integers in; a width of
// 33 arrives as the bytes 0, 0, 0, 33.
juce::uint32 bigEndian32 (const char* p)
{
    // Going through unsigned char keeps bytes of 128 and above from sign-extending into the upper
    // bits where char is signed.
    const auto* b = reinterpret_cast<const unsigned char*> (p);
    return ((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) | (juce::uint32) b[3];
}

// Decodes through JUCE's image cache; the tests compare against these decoded pixels rather than
// the raw PNG bytes.
juce::Image decode (const Picture& p) { return juce::ImageCache::getFromMemory (p.data, p.size); }

juce::Image faceplateImage()
{
    return juce::ImageCache::getFromMemory (BinaryData::panel_png, BinaryData::panel_pngSize);
}
} // namespace

TEST (EmbeddedPictures, EachIsAnEightBitPngOfItsSlotsSizeAndColourType)
{
    for (const auto& p : pictures)
    {
        SCOPED_TRACE (p.fileName);
        // Starting at -1 proves that getNamedResource wrote the size rather than leaving it
        // untouched.
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (p.resource, size), p.data);
        EXPECT_EQ (size, p.size);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (p.resource), p.fileName);

        // The header as written: signature, then IHDR with size, 8 bits, RGB (2) or RGBA (6), not interlaced.
        ASSERT_GT (p.size, 33);
        // Offsets follow PNG: 8 signature bytes, then the IHDR chunk with its length at 8, its
        // type at 12, width at 16, height at 20, bit depth at 24, colour type at 25 and interlace
        // method at 28. The 33-byte minimum is the signature plus the whole 25-byte IHDR chunk.
        EXPECT_EQ (std::memcmp (p.data, "\x89PNG\r\n\x1a\n", 8), 0);
        EXPECT_EQ (std::memcmp (p.data + 12, "IHDR", 4), 0);
        EXPECT_EQ ((int) bigEndian32 (p.data + 16), p.width);
        EXPECT_EQ ((int) bigEndian32 (p.data + 20), p.height);
        EXPECT_EQ (p.data[24], 8);
        EXPECT_EQ (p.data[25], p.hasAlpha ? 6 : 2);
        EXPECT_EQ (p.data[28], 0);

        // A valid header alone isn't enough: the decode must succeed and agree with the header on
        // size and alpha.
        const auto image = decode (p);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), p.width);
        EXPECT_EQ (image.getHeight(), p.height);
        EXPECT_EQ (image.hasAlphaChannel(), p.hasAlpha);
    }
}

TEST (EmbeddedPictures, LookupIsByResourceNameOnly)
{
    // -1 makes sure a failed lookup writes 0 rather than leaving the variable as it was.
    int size = -1;
    // The original file name is not a lookup key, either for the data or for the file name itself.
    EXPECT_EQ (BinaryData::getNamedResource ("panel.png", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (BinaryData::getNamedResource ("", size), nullptr);
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("panel.png"), nullptr);
}

//==============================================================================
// A printed knob seen from its centre: the bright chrome cap at 17 pixels is brighter than the
// black knurled skirt at 24 in every direction, and clearly so on average. A centre a few pixels
// off puts the darker centre face or the cap itself where the other is expected.
bool printedKnobCentredAt (const juce::Image& plate, juce::Point<float> c)
{
    // These sums feed the average check, which runs only after every single direction has passed.
    float capSum = 0.0f, skirtSum = 0.0f;
    for (int i = 0; i < 24; ++i)
    {
        // 24 steps of 15 degrees; d is (sin a, -cos a), so i = 0 points straight up and i = 6
        // points right, since y grows downward.
        const auto a = (float) i * juce::MathConstants<float>::twoPi / 24.0f;
        const juce::Point<float> d (std::sin (a), -std::cos (a));
        const auto cap = luminance (pixelAt (plate, c + d * 17.0f));
        const auto skirt = luminance (pixelAt (plate, c + d * 24.0f));
        // A single direction with a dim cap (below 85) or a cap no brighter than its skirt rejects
        // the centre at once.
        if (cap < 85.0f || cap <= skirt)
            return false;
        capSum += cap;
        skirtSum += skirt;
    }
    // The mean cap-over-skirt contrast must exceed 60 luminance levels.
    return (capSum - skirtSum) / 24.0f > 60.0f;
}

TEST (Faceplate, EveryKnobCentreFallsOnItsPrintedKnob)
{
    const auto plate = faceplateImage();
    for (int ch = 0; ch < velmar::Panel::numChannels; ++ch)
        for (int i = 0; i < velmar::Panel::knobsPerChannel; ++i)
        {
            const juce::Point<float> c (velmar::Panel::knob[ch][i][0], velmar::Panel::knob[ch][i][1]);
            SCOPED_TRACE ("channel " + std::to_string (ch) + " knob " + std::to_string (i));
            EXPECT_TRUE (printedKnobCentredAt (plate, c));
            // The check is sharp enough to notice a knob printed four pixels away.
            EXPECT_FALSE (printedKnobCentredAt (plate, c.translated (4.0f, 0.0f)));
            EXPECT_FALSE (printedKnobCentredAt (plate, c.translated (0.0f, -4.0f)));
        }
}

// An unlit LED as printed: a tinted lens under the lit picture's core, inside a grey bezel ring
// lit from below, centred where the lit picture's centre lands.
enum class Lens
{
    red,
    amber,
    green,
    smoked
}; // smoked: a neutral dark lens that lights green or red

::testing::AssertionResult printedLensAt (const juce::Image& plate, juce::Point<float> c, Lens lens)
{
    // Each lens colour has its own rule on channel differences; smoked means red and blue within
    // 14 of each other and a luminance below 130.
    auto tinted = [lens] (juce::Colour p) {
        const int r = p.getRed(), g = p.getGreen(), b = p.getBlue();
        switch (lens)
        {
            case Lens::red: return r > g + 15 && r > b + 15;
            case Lens::amber: return r > b + 15 && g > b + 10;
            case Lens::green: return g > r + 10 && g > b + 10;
            case Lens::smoked: return std::abs (r - b) <= 14 && luminance (p) < 130.0f;
        }
        return false;
    };

    // Eight directions 45 degrees apart: the lens tint is sampled 3 pixels out and the grey bezel
    // 8.2 pixels out.
    for (int i = 0; i < 8; ++i)
    {
        const auto a = (float) i * juce::MathConstants<float>::twoPi / 8.0f;
        const juce::Point<float> d (std::sin (a), -std::cos (a));
        if (! tinted (pixelAt (plate, c + d * 3.0f)))
            return ::testing::AssertionFailure() << "lens colour missing at angle " << i * 45;
        const auto ring = pixelAt (plate, c + d * 8.2f);
        // Grey here means red and green each within 14 of blue.
        if (std::abs (ring.getRed() - ring.getBlue()) > 14 || std::abs (ring.getGreen() - ring.getBlue()) > 14)
            return ::testing::AssertionFailure() << "bezel not grey at angle " << i * 45;
    }
    if (! tinted (pixelAt (plate, c)))
        return ::testing::AssertionFailure() << "lens colour missing at the centre";
    // The bezel is lit from below, so the sample 8.2 pixels down must be at least 25 levels
    // brighter than the one 8.2 pixels up; a failure here is reported as the ring not being
    // centred.
    const auto bottom = luminance (pixelAt (plate, c + juce::Point<float> (0.0f, 8.2f)));
    const auto top = luminance (pixelAt (plate, c - juce::Point<float> (0.0f, 8.2f)));
    if (bottom - top < 25.0f)
        return ::testing::AssertionFailure() << "bezel ring not centred on the lens";
    return ::testing::AssertionSuccess();
}

TEST (Faceplate, EveryLedCentreFallsOnItsPrintedLensInItsColour)
{
    const auto plate = faceplateImage();
    // Indexed by grColour: 0 is red, 1 amber, 2 green.
    const Lens ladderLens[] = { Lens::red, Lens::amber, Lens::green };
    for (int ch = 0; ch < velmar::Panel::numChannels; ++ch)
    {
        for (int i = 0; i < velmar::Panel::numLadderLeds; ++i)
        {
            SCOPED_TRACE ("channel " + std::to_string (ch) + ", " + std::to_string ((int) velmar::Panel::grDb[i])
                          + " dB");
            EXPECT_TRUE (
                printedLensAt (plate, velmar::Panel::ladderLensCentre (ch, i), ladderLens[velmar::Panel::grColour[i]]));
        }
        SCOPED_TRACE ("gate lamp of channel " + std::to_string (ch));
        EXPECT_TRUE (printedLensAt (plate, velmar::Panel::gateLensCentre (ch), Lens::smoked));
    }
}

TEST (Faceplate, WellsHoldTheDarkPicturesExactlyWhereTheButtonsSit)
{
    const auto plate = faceplateImage();
    // These are indices into pictures: 2 is button_unlit and 4 is rocker_on, so reordering the
    // table changes what this test compares.
    const auto unlit = decode (pictures[2]);
    const auto rockerOn = decode (pictures[4]);

    // Every pixel of the picture must equal the plate at the same offset inside bounds; a single
    // mismatch fails the slot.
    auto printedAt = [&plate] (const juce::Image& picture, juce::Rectangle<int> bounds) {
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                if (plate.getPixelAt (bounds.getX() + x, bounds.getY() + y) != picture.getPixelAt (x, y))
                    return false;
        return true;
    };

    for (int ch = 0; ch < velmar::Panel::numChannels; ++ch)
        for (int i = 0; i < velmar::Panel::buttonsPerChannel; ++i)
            EXPECT_TRUE (printedAt (unlit, velmar::Panel::buttonBounds (ch, i))) << "channel " << ch << " button " << i;
    EXPECT_TRUE (printedAt (unlit, velmar::Panel::linkButtonBounds()));
    EXPECT_TRUE (printedAt (rockerOn, velmar::Panel::powerButtonBounds()));

    // The dark link lamp sits under the lit one: green, and dim.
    const auto lamp = pixelAt (plate, { velmar::Panel::linkLamp[0], velmar::Panel::linkLamp[1] });
    // Green must exceed red by more than 8 while luminance stays under 60.
    EXPECT_GT (lamp.getGreen(), lamp.getRed() + 8);
    EXPECT_LT (luminance (lamp), 60.0f);
}

TEST (Faceplate, DrawsItsPicturePixelForPixelAndOpaque)
{
    velmar::Faceplate faceplate;
    // The faceplate sizes itself to the panel when constructed; nothing here calls setBounds.
    EXPECT_EQ (faceplate.getBounds(), juce::Rectangle<int> (0, 0, velmar::Panel::width, velmar::Panel::height));
    EXPECT_TRUE (faceplate.isOpaque());

    // Samples every third pixel in each direction; ASSERT stops at the first mismatch instead of
    // flooding the log.
    const auto shown = velmar::test::snapshot (faceplate);
    const auto plate = faceplateImage();
    for (int y = 0; y < velmar::Panel::height; y += 3)
        for (int x = 0; x < velmar::Panel::width; x += 3)
            ASSERT_EQ (shown.getPixelAt (x, y).getARGB(), plate.getPixelAt (x, y).getARGB()) << x << ", " << y;
}
