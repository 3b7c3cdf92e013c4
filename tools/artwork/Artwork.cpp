/*
 * Draws the plugin's bitmap artwork with JUCE: the faceplate, the lit and unlit states of buttons,
 * rocker, LEDs and link lamp, and an icon. Small helpers paint primitives (brushed metal,
 * recesses, screws, knob bodies and scales, lenses, bezels) in pixel units around a given point,
 * and the public make functions allocate images sized from velmar::Panel and compose those
 * helpers. makeFaceplate places every printed element at Panel's coordinates and prints each unlit
 * state, so a state picture drawn at the same spot covers its printed counterpart. Shared values
 * such as lensRadius and wellFloor keep those overlays matching the plate. Each make call builds a
 * new Image, and the seeded noise makes the output the same on every run, so makeAll can be called
 * in any order.
 */
#include "Artwork.h"

#include "editor/JuceCompat.h"
#include "editor/Panel.h"

#include <cmath>

namespace velmar::artwork
{
namespace
{
using juce::Colour;
using juce::ColourGradient;
using juce::Graphics;
using juce::Image;
using juce::Rectangle;
using juce::String;

// Multiplying by this (pi/180) turns the degree angles that onArc receives into radians for
// std::sin and std::cos.
constexpr float degToRad = 0.017453292f;
// Scale positions run from -147 to +147 degrees, 294 degrees in all, with 0 at the top of the knob
// as onArc measures it.
constexpr float knobArcDegrees = 147.0f; // the pointer's travel either side of straight up

// Screen-printed inks and the section outlines.
const Colour ink { 0xffe6e9ec };
// inkDim is for secondary legends such as scale ends, units and second button rows; ink is for
// main legends and major ticks.
const Colour inkDim { 0xffa7afb7 };
const Colour outlineBlue { 0xff3d9fdc };
const Colour productBlue { 0xff5cb8f0 };

// The flat black floor of every well and recess. The button and rocker pictures are opaque, so
// their outermost pixels use exactly this colour and blend into the well printed beneath them.
const Colour wellFloor { 0xff070708 };

// Prepends a fixed three-byte UTF-8 character to the digits; the knob legends use it for their
// negative end values.
String minus (const String& digits) { return String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + digits; }

// Bold at the given pixel height. The kerning factor widens the letter spacing, and condensed only
// changes the style name asked for.
juce::Font legendFont (float height, float kerning = 0.06f, bool condensed = true)
{
    return juce::Font (juce::FontOptions ("DejaVu Sans", height, juce::Font::bold)
                           .withStyle (condensed ? "Condensed Bold" : "Bold")
                           .withKerningFactor (kerning));
}

// Silk-screened text: the ink, with a faint dark edge below so it reads against brushed metal.
void printText (Graphics& g, const String& text, juce::Point<float> centre, const juce::Font& font, Colour colour,
                juce::Justification justification = juce::Justification::centred, float boxWidth = 240.0f)
{
    g.setFont (font);
    // The box is boxWidth wide and 4 px taller than the font, centred on centre. For left
    // justification it starts at centre.x and for right it ends there, so centre becomes the
    // text's anchor point. Example: centre x 100, width 240, centredLeft gives a box from 100 to
    // 340.
    auto box = Rectangle<float> (boxWidth, font.getHeight() + 4.0f).withCentre (centre);
    if (justification.testFlags (juce::Justification::left))
        box.setX (centre.x);
    else if (justification.testFlags (juce::Justification::right))
        box.setX (centre.x - boxWidth);

    // The shadow copy goes down first, one pixel lower, so the coloured text drawn second sits on
    // top with only a dark edge showing below it.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawText (text, box.translated (0.0f, 1.0f), justification, false);
    g.setColour (colour);
    g.drawText (text, box, justification, false);
}

//==============================================================================
// Brushed metal: each row is long-blurred noise, so the grain runs horizontally, with a little
// row-to-row correlation so the streaks are not all one pixel thin.
void brushMetal (Image& image, Colour base, juce::uint32 seed, float grain)
{
    // A fixed seed gives the same grain on every run, so the artwork output is reproducible.
    juce::Random random ((juce::int64) seed);
    const int w = image.getWidth(), h = image.getHeight();
    // previous keeps each column's value from the row above. It starts at zero, so the first row
    // carries only 62% of its blurred noise.
    std::vector<float> noise ((size_t) w), blurred ((size_t) w), previous ((size_t) w, 0.0f);

    // A circular moving average: the first sum covers the window centred on index 0, and each step
    // adds the sample entering on the right and drops the one leaving on the left, with indices
    // wrapped modulo w. Indices stay non-negative only while w is at least radius. Example: radius
    // 9 averages 19 samples.
    auto boxBlur = [w] (const std::vector<float>& in, std::vector<float>& out, int radius) {
        float sum = 0.0f;
        for (int i = -radius; i <= radius; ++i)
            sum += in[(size_t) ((i + w) % w)];
        for (int x = 0; x < w; ++x)
        {
            out[(size_t) x] = sum / (float) (2 * radius + 1);
            sum += in[(size_t) ((x + radius + 1) % w)] - in[(size_t) ((x - radius + w) % w)];
        }
    };

    // Direct pixel access. The image is written pixel by pixel here, and makeFaceplate creates its
    // Graphics only after this returns.
    Image::BitmapData pixels (image, Image::BitmapData::readWrite);
    std::vector<float> pass ((size_t) w);
    for (int y = 0; y < h; ++y)
    {
        for (auto& n : noise)
            n = random.nextFloat() * 2.0f - 1.0f;
        // A 61-wide pass followed by a 19-wide pass smooths each row's noise into long horizontal
        // streaks.
        boxBlur (noise, pass, 30);
        boxBlur (pass, blurred, 9);
        // A per-row offset in [-1, 1) that shifts a whole row slightly lighter or darker.
        const auto rowTone = random.nextFloat() * 2.0f - 1.0f;
        // Runs from +7 on the first row down to -8 on the last. It is added after the grain
        // scaling, so it shades the plate even when grain is 0.
        const auto light = 7.0f - 15.0f * (float) y / (float) (h - 1); // lit from above

        for (int x = 0; x < w; ++x)
        {
            // Each value blends 62% of this row's blur with 38% of the blended value above it. The
            // streaks decay downward over a few rows instead of being one pixel tall.
            auto v = 0.62f * blurred[(size_t) x] + 0.38f * previous[(size_t) x];
            previous[(size_t) x] = v;
            // Streak term v*60, a row offset of up to ±2.2 and per-pixel jitter of ±1.5, all
            // scaled by grain, then the lighting is added. Example: v = 0.05 on the top row with
            // grain 1 gives about 3 + 7 = 10 levels brighter.
            const auto delta = grain * (v * 60.0f + rowTone * 2.2f + (random.nextFloat() - 0.5f) * 3.0f) + light;
            // Each channel is the base plus delta, rounded and clamped to 0..255, so strong
            // streaks saturate instead of wrapping.
            auto channel = [delta] (juce::uint8 c) {
                return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) c + delta));
            };
            pixels.setPixelColour (
                x, y, Colour (channel (base.getRed()), channel (base.getGreen()), channel (base.getBlue())));
        }
    }
}

// A recess pressed into the plate: shadow along its top edge, a lit lip along the bottom.
void drawRecess (Graphics& g, Rectangle<float> r, float corner, Colour floor)
{
    // Order matters. A white lip one pixel down is drawn first, then a black rim half a pixel up
    // over it, then the floor in the exact rectangle. Only a thin light edge stays visible below
    // and a dark edge above.
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.fillRoundedRectangle (r.translated (0.0f, 1.0f).expanded (1.0f), corner + 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (r.translated (0.0f, -0.5f).expanded (1.0f), corner + 1.0f);
    g.setColour (floor);
    g.fillRoundedRectangle (r, corner);
}

// Paints an offset drop shadow, a head shaded light at the upper left to dark at the lower right
// with mid grey halfway, a dark outline, and then a cross recess at slotAngle and slotAngle plus
// 90 degrees.
void drawScrew (Graphics& g, juce::Point<float> c, float radius, float slotAngle)
{
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (
        Rectangle<float> (radius * 2.0f + 2.0f, radius * 2.0f + 2.0f).withCentre (c.translated (0.6f, 1.2f)));
    ColourGradient head (Colour (0xffd4d7da), c.x - radius * 0.5f, c.y - radius, Colour (0xff4a4d52),
                         c.x + radius * 0.4f, c.y + radius, false);
    head.addColour (0.5, Colour (0xff9a9ea3));
    g.setGradientFill (head);
    g.fillEllipse (Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c));
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c), 0.8f);

    // Cross recess.
    for (auto a : { slotAngle, slotAngle + juce::MathConstants<float>::halfPi })
    {
        // Half the slot length is 0.62 of the radius. With radius 5.5 each slot line spans about
        // 6.8 px, and a faint copy one pixel lower gives it a lit lower edge.
        const juce::Point<float> d (std::cos (a) * radius * 0.62f, std::sin (a) * radius * 0.62f);
        g.setColour (Colour (0xff1a1b1d));
        g.drawLine ({ c - d, c + d }, 1.6f);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawLine ({ c - d + juce::Point<float> (0.0f, 1.0f), c + d + juce::Point<float> (0.0f, 1.0f) }, 0.6f);
    }
}

void drawRackSlot (Graphics& g, juce::Point<float> c)
{
    // The slot size is fixed at 26 by 12 px. A highlight below and a dark rim frame a vertical
    // gradient that is darkest at the top.
    const auto slot = Rectangle<float> (26.0f, 12.0f).withCentre (c);
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.fillRoundedRectangle (slot.translated (0.0f, 1.2f).expanded (1.0f), 7.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (slot.expanded (1.0f), 7.0f);
    // The rack rail shows dimly through the slot.
    ColourGradient depth (Colour (0xff020203), c.x, slot.getY(), Colour (0xff1c1e21), c.x, slot.getBottom(), false);
    g.setGradientFill (depth);
    g.fillRoundedRectangle (slot, 6.0f);
}

//==============================================================================
// Polished metal lit from a few directions: brightness varies with the angle around the centre.
void fillAngularChrome (Graphics& g, juce::Point<float> c, float radius, float base, float swing, float tint)
{
    // Brightness is constant inside each of 240 wedges of 1.5 degrees. Each wedge starts 0.004 rad
    // early and runs 0.012 rad past its end, so neighbours overlap and no gaps show between fills.
    constexpr int wedges = 240;
    const auto step = juce::MathConstants<float>::twoPi / (float) wedges;
    for (int i = 0; i < wedges; ++i)
    {
        const auto a = (float) i * step;
        // base plus swing times a blend of a two-lobed and a four-lobed cosine, clamped to 0..1,
        // gives two main bright reflections with smaller ripples. With base 0.70 and swing 0.26,
        // values stay between about 0.44 and 0.96.
        const auto b = juce::jlimit (
            0.0f, 1.0f, base + swing * (0.72f * std::cos (2.0f * (a - 0.55f)) + 0.28f * std::cos (4.0f * a + 1.1f)));
        juce::Path wedge;
        wedge.addPieSegment (Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c), a - 0.004f,
                             a + step + 0.012f, 0.0f);
        // tint removes red fully and green by half, leaving a cool blue cast. With tint 0.04, red
        // is 0.96 of b and green 0.98 of b.
        g.setColour (Colour::fromFloatRGBA (b * (1.0f - tint), b * (1.0f - tint * 0.5f), b, 1.0f));
        g.fillPath (wedge);
    }
}

// All radii are fixed pixel sizes around c: skirt 25.5, chrome cap 21.5, centre face 15. makeIcon
// enlarges the whole knob with a transform instead of changing these.
void drawKnobBody (Graphics& g, juce::Point<float> c)
{
    auto circle = [c] (float r) { return Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c); };

    // Soft drop shadow, falling down and slightly right.
    for (int i = 7; i >= 1; --i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.075f));
        g.fillEllipse (circle (25.0f + (float) i * 0.9f).translated (1.0f, 2.6f));
    }

    // Black anodised skirt with fine knurling.
    ColourGradient skirt (Colour (0xff45484d), c.x, c.y - 25.5f, Colour (0xff0b0c0e), c.x, c.y + 25.5f, false);
    g.setGradientFill (skirt);
    g.fillEllipse (circle (25.5f));
    // 72 knurl lines alternate between lit and dark. d points up at a = 0, so -d.y is cos a and
    // lit goes from 1 at the top to 0 at the bottom.
    for (int i = 0; i < 72; ++i)
    {
        const auto a = (float) i * juce::MathConstants<float>::twoPi / 72.0f;
        const juce::Point<float> d (std::sin (a), -std::cos (a));
        const auto lit = 0.5f + 0.5f * (-d.y);
        g.setColour ((i % 2 == 0) ? juce::Colours::white.withAlpha (0.05f + 0.12f * lit)
                                  : juce::Colours::black.withAlpha (0.45f));
        // The lines run from 22.6 to 25.2 px, on the skirt ring just outside the 21.5 px cap.
        g.drawLine ({ c + d * 22.6f, c + d * 25.2f }, 1.0f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawEllipse (circle (25.5f), 1.0f);

    // Chrome cap.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (circle (22.4f).translated (0.0f, 0.8f));
    fillAngularChrome (g, c, 21.5f, 0.70f, 0.26f, 0.04f);
    // Radial shade from the centre: transparent up to 70% of the radius, then darkening to 28%
    // black at the rim, so only the cap's outer band dims.
    ColourGradient rimShade (juce::Colours::transparentBlack, c.x, c.y, juce::Colours::black.withAlpha (0.28f),
                             c.x + 21.5f, c.y, true);
    rimShade.addColour (0.7, juce::Colours::transparentBlack);
    g.setGradientFill (rimShade);
    g.fillEllipse (circle (21.5f));
    // The rim line is light at the top and dark at the bottom, as a raised edge lit from above
    // would be.
    ColourGradient rim (juce::Colours::white.withAlpha (0.7f), c.x, c.y - 21.5f, juce::Colours::black.withAlpha (0.6f),
                        c.x, c.y + 21.5f, false);
    g.setGradientFill (rim);
    g.drawEllipse (circle (21.0f), 1.0f);

    // Smoked centre face, stepped into the cap, dark enough for the white pointer to read.
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawEllipse (circle (15.6f).translated (0.0f, 0.6f), 1.0f);
    // The same angular chrome at base 0.30, darker than the cap's 0.70, so the face reads as a
    // recessed dish.
    fillAngularChrome (g, c, 15.0f, 0.30f, 0.10f, 0.06f);
    ColourGradient dish (juce::Colours::black.withAlpha (0.25f), c.x, c.y - 15.0f,
                         juce::Colours::white.withAlpha (0.06f), c.x, c.y + 15.0f, false);
    g.setGradientFill (dish);
    g.fillEllipse (circle (15.0f));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (circle (15.0f), 0.9f);

    // Specular glint on the upper left of the cap.
    ColourGradient glint (juce::Colours::white.withAlpha (0.45f), c.x - 10.0f, c.y - 14.0f,
                          juce::Colours::white.withAlpha (0.0f), c.x - 3.0f, c.y - 14.0f, true);
    g.setGradientFill (glint);
    g.fillEllipse (Rectangle<float> (14.0f, 8.0f).withCentre ({ c.x - 10.0f, c.y - 14.0f }));
}

// Text around one knob: name above, low and high at the scale ends, unit below. makeIcon passes
// empty strings for all four.
struct KnobLegend
{
    const char* name;
    String low, high, unit;
};

// Angles run clockwise from straight up in screen coordinates, where y grows downward. Example:
// 147 degrees at radius 39 gives an offset of about (21.2, 32.7), below and right of the centre.
juce::Point<float> onArc (juce::Point<float> c, float degrees, float radius)
{
    const auto a = degrees * degToRad;
    return c + juce::Point<float> (std::sin (a), -std::cos (a)) * radius;
}

void drawKnobScale (Graphics& g, juce::Point<float> c, const KnobLegend& legend)
{
    constexpr int ticks = 11;
    for (int i = 0; i < ticks; ++i)
    {
        // Eleven ticks spaced 29.4 degrees apart from -147 to +147. i % 5 marks i = 0, 5 and 10 as
        // major, which are both ends and the top.
        const auto deg = -knobArcDegrees + 2.0f * knobArcDegrees * (float) i / (float) (ticks - 1);
        const auto major = i % 5 == 0;
        // Each tick is drawn twice: a black copy 0.8 px lower, then the ink on top.
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawLine ({ onArc (c, deg, 28.8f).translated (0.0f, 0.8f),
                      onArc (c, deg, major ? 34.0f : 32.0f).translated (0.0f, 0.8f) },
                    major ? 1.5f : 1.1f);
        g.setColour (major ? ink : inkDim);
        g.drawLine ({ onArc (c, deg, 28.8f), onArc (c, deg, major ? 34.0f : 32.0f) }, major ? 1.5f : 1.1f);
    }

    const auto small = legendFont (9.5f, 0.02f);
    // The end labels sit at radius 39, just past the 34 px major ticks, nudged 3 px outward and 1
    // px down.
    printText (g, legend.low, onArc (c, -knobArcDegrees, 39.0f).translated (-3.0f, 1.0f), small, inkDim);
    printText (g, legend.high, onArc (c, knobArcDegrees, 39.0f).translated (3.0f, 1.0f), small, inkDim);
    // Unit 37 px below the centre and name 45 px above, both clear of the 34 px tick ring.
    printText (g, legend.unit, { c.x, c.y + 37.0f }, legendFont (8.5f, 0.04f), inkDim);
    printText (g, legend.name, { c.x, c.y - 45.0f }, legendFont (11.0f, 0.09f), ink);
}

//==============================================================================
// LED lenses. Lens radius matches the lit pictures, so a lit LED covers its printed lens exactly.
constexpr float lensRadius = 6.4f;

// The switch names all three colours. The final return only gives a default-constructed colour for
// a value outside those.
Colour ledHue (LedColour colour)
{
    switch (colour)
    {
        case LedColour::red: return Colour (0xffff2a18);
        case LedColour::yellow: return Colour (0xffffc92e);
        case LedColour::green: return Colour (0xff46f23a);
    }
    return {};
}

void drawLedBezel (Graphics& g, juce::Point<float> c)
{
    // Paints a highlight below, a ring shaded dark at the top and light at the bottom so it reads
    // as a sunken bezel, then a black hole 0.9 px wider than the lens. That hole shows as a thin
    // gap around the lens.
    auto circle = [c] (float r) { return Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c); };
    g.setColour (juce::Colours::white.withAlpha (0.15f));
    g.fillEllipse (circle (9.4f).translated (0.0f, 0.8f));
    ColourGradient ring (Colour (0xff1a1b1e), c.x, c.y - 9.0f, Colour (0xff7b7f85), c.x, c.y + 9.0f, false);
    g.setGradientFill (ring);
    g.fillEllipse (circle (9.0f));
    g.setColour (Colour (0xff050506));
    g.fillEllipse (circle (lensRadius + 0.9f));
}

// The specular spot has the same size and position as makeLed's, so switching between printed and
// lit lens keeps the reflection in place.
void drawUnlitLens (Graphics& g, juce::Point<float> c, Colour lensTint)
{
    drawLedBezel (g, c);
    auto circle = [c] (float r) { return Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c); };
    // A radial gradient offset up and left from the centre, brighter tint there and much darker at
    // lensRadius, gives the dome shape.
    ColourGradient lens (lensTint.brighter (0.2f), c.x - 1.5f, c.y - 2.0f, lensTint.darker (1.2f), c.x + lensRadius,
                         c.y + lensRadius, true);
    g.setGradientFill (lens);
    g.fillEllipse (circle (lensRadius));
    g.setColour (juce::Colours::white.withAlpha (0.28f));
    g.fillEllipse (Rectangle<float> (3.6f, 2.6f).withCentre ({ c.x - 2.0f, c.y - 2.6f }));
}

// Indices 0 and 1 have their own tints and any other value gets the third. In makeIcon, index 0
// sits under the red LED, 1 under yellow and 2 under green.
Colour unlitTint (int colourIndex)
{
    switch (colourIndex)
    {
        case 0: return Colour (0xff4a0e0a);
        case 1: return Colour (0xff4c3608);
        default: return Colour (0xff123d10);
    }
}

//==============================================================================
// Push-button and rocker pictures share their bezel so the faceplate's wells read as one family.
void drawButtonBezel (Graphics& g, Rectangle<float> r)
{
    // The whole picture is filled first, so the corners outside the rounded bezel keep that colour
    // after the bezel is drawn inset 1 px.
    g.fillAll (wellFloor);
    ColourGradient bezel (Colour (0xff303236), r.getX(), r.getY(), Colour (0xff0f1012), r.getX(), r.getBottom(), false);
    g.setGradientFill (bezel);
    g.fillRoundedRectangle (r.reduced (1.0f), 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (r.reduced (1.5f), 3.5f, 0.8f);
}

void drawPanelWell (Graphics& g, Rectangle<int> bounds, const Image& picture)
{
    // The recess is 2 px larger than bounds on each side. The picture is drawn at the integer
    // top-left of bounds and is expected to be the same size.
    drawRecess (g, bounds.toFloat().expanded (2.0f), 4.0f, wellFloor);
    g.drawImageAt (picture, bounds.getX(), bounds.getY());
}
} // namespace

//==============================================================================
Image makeButton (ButtonLight light)
{
    // Sized from Panel's button dimensions so the picture fills buttonBounds exactly.
    Image image (Image::RGB, velmar::Panel::buttonWidth, velmar::Panel::buttonHeight, true);
    Graphics g (image);
    const auto bounds = image.getBounds().toFloat();
    drawButtonBezel (g, bounds);

    // A 22 px square cap, centred, with a black surround 2 px wider that separates it from the
    // bezel.
    const auto cap = Rectangle<float> (22.0f, 22.0f).withCentre (bounds.getCentre());
    g.setColour (Colour (0xff020203));
    g.fillRoundedRectangle (cap.expanded (2.0f), 3.5f);

    if (light == ButtonLight::unlit)
    {
        ColourGradient body (Colour (0xff62666b), cap.getX(), cap.getY(), Colour (0xff34373b), cap.getX(),
                             cap.getBottom(), false);
        g.setGradientFill (body);
        g.fillRoundedRectangle (cap, 2.5f);
        ColourGradient frost (juce::Colours::white.withAlpha (0.18f), cap.getCentreX(), cap.getY() + 3.0f,
                              juce::Colours::white.withAlpha (0.0f), cap.getCentreX(), cap.getY() + 14.0f, true);
        g.setGradientFill (frost);
        g.fillRoundedRectangle (cap, 2.5f);
    }
    else
    {
        // Any light that is not unlit and not red takes the green colours.
        const auto red = light == ButtonLight::red;
        const Colour hot = red ? Colour (0xffffe4d6) : Colour (0xffe6ffe0);
        const Colour mid = red ? Colour (0xffff3b22) : Colour (0xff3fe24c);
        const Colour deep = red ? Colour (0xff9c120a) : Colour (0xff0d7f1d);

        // Light spilling from the cap onto the recess around it.
        g.setColour (mid.withAlpha (0.35f));
        // This glow is drawn before the cap, so the cap covers its middle and only a 1.6 px
        // coloured ring stays around it.
        g.fillRoundedRectangle (cap.expanded (1.6f), 3.2f);

        const juce::Point<float> spot (cap.getCentreX(), cap.getY() + 3.5f);
        // A radial gradient centred 3.5 px below the cap top and reaching 6 px past its bottom:
        // hot at the centre, mid at 35%, deep toward the edge.
        ColourGradient glow (hot, spot.x, spot.y, deep, spot.x, cap.getBottom() + 6.0f, true);
        glow.addColour (0.35, mid);
        g.setGradientFill (glow);
        g.fillRoundedRectangle (cap, 2.5f);
    }

    // Edge of the cap: lit top, shaded bottom.
    ColourGradient edge (juce::Colours::white.withAlpha (0.45f), cap.getX(), cap.getY(),
                         juce::Colours::black.withAlpha (0.45f), cap.getX(), cap.getBottom(), false);
    // The edge outline is drawn in every state, over the lit and the unlit cap alike.
    g.setGradientFill (edge);
    g.drawRoundedRectangle (cap.reduced (0.5f), 2.5f, 1.0f);
    return image;
}

Image makeRocker (bool on)
{
    Image image (Image::RGB, velmar::Panel::rockerWidth, velmar::Panel::rockerHeight, true);
    Graphics g (image);
    const auto bounds = image.getBounds().toFloat();
    drawButtonBezel (g, bounds);

    // The opening is inset 4 px and the body another 1.5 px. The body splits at half height into
    // upper and lower halves that meet at the pivot.
    const auto opening = bounds.reduced (4.0f);
    g.setColour (Colour (0xff020203));
    g.fillRoundedRectangle (opening, 2.5f);

    const auto body = opening.reduced (1.5f);
    const auto upper = body.withHeight (body.getHeight() * 0.5f);
    const auto lower = body.withTrimmedTop (body.getHeight() * 0.5f);

    // The pressed half tilts away and sits in shadow; the raised half catches the light at its end.
    auto paintHalf = [&g] (Rectangle<float> r, bool pressed, bool isUpper) {
        const auto farY = isUpper ? r.getY() : r.getBottom();
        const auto pivotY = isUpper ? r.getBottom() : r.getY();
        ColourGradient shade = pressed
            ? ColourGradient (Colour (0xff111214), 0.0f, farY, Colour (0xff24262a), 0.0f, pivotY, false)
            : ColourGradient (Colour (0xff55585e), 0.0f, farY, Colour (0xff2c2e32), 0.0f, pivotY, false);
        g.setGradientFill (shade);
        g.fillRoundedRectangle (r, 2.0f);
        if (! pressed)
        {
            g.setColour (juce::Colours::white.withAlpha (0.35f));
            const auto y = isUpper ? r.getY() + 1.0f : r.getBottom() - 1.5f;
            g.drawLine (r.getX() + 2.0f, y, r.getRight() - 2.0f, y, 1.0f);
        }
    };
    // Exactly one half is pressed: the upper one when on, the lower one when off.
    paintHalf (upper, on, true);
    paintHalf (lower, ! on, false);

    g.setColour (juce::Colours::black);
    g.drawLine (body.getX(), body.getCentreY(), body.getRight(), body.getCentreY(), 1.4f);

    const Colour mark (0xffe3e5e8);
    // Bar on the upper half, ring on the lower. The mark on the pressed half is drawn at 0.75
    // alpha and the other at 0.95.
    g.setColour (mark.withAlpha (on ? 0.75f : 0.95f));
    g.fillRoundedRectangle (Rectangle<float> (2.4f, 11.0f).withCentre (upper.getCentre()), 1.0f);
    g.setColour (mark.withAlpha (on ? 0.95f : 0.75f));
    g.drawEllipse (Rectangle<float> (9.0f, 9.0f).withCentre (lower.getCentre()), 1.8f);
    return image;
}

Image makeLed (LedColour colour)
{
    // ARGB with a cleared background so the halo fades over whatever it is drawn onto.
    Image image (Image::ARGB, velmar::Panel::ledImageSize, velmar::Panel::ledImageSize, true);
    Graphics g (image);
    const juce::Point<float> c (16.5f, 16.5f);
    const auto hue = ledHue (colour);

    // The halo goes from 50% alpha at the centre through 22% at 0.4 of the way to nothing at
    // radius 16.5.
    ColourGradient halo (hue.withAlpha (0.5f), c.x, c.y, hue.withAlpha (0.0f), c.x + 16.5f, c.y, true);
    halo.addColour (0.4, hue.withAlpha (0.22f));
    g.setGradientFill (halo);
    g.fillEllipse (image.getBounds().toFloat());

    // The lens is filled at exactly lensRadius. Its gradient runs from the hue mixed 75% toward
    // white near the centre, through the pure hue at 0.45, to a darker hue at the edge.
    ColourGradient lens (hue.interpolatedWith (juce::Colours::white, 0.75f), c.x - 1.0f, c.y - 1.0f, hue.darker (0.6f),
                         c.x + lensRadius + 1.0f, c.y + lensRadius, true);
    lens.addColour (0.45, hue);
    g.setGradientFill (lens);
    g.fillEllipse (Rectangle<float> (lensRadius * 2.0f, lensRadius * 2.0f).withCentre (c));

    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.fillEllipse (Rectangle<float> (3.6f, 2.6f).withCentre ({ c.x - 2.0f, c.y - 2.6f }));
    return image;
}

Image makeLinkLamp()
{
    // Opaque RGB filled edge to edge with a green gradient, a soft white core of radius 13 px,
    // faint lines on every third row from row 2, and a 1 px dark green border.
    Image image (Image::RGB, velmar::Panel::linkLampWidth, velmar::Panel::linkLampHeight, true);
    Graphics g (image);
    const auto r = image.getBounds().toFloat();
    ColourGradient lens (Colour (0xffb4ffa6), 0.0f, 0.0f, Colour (0xff1f9c1c), 0.0f, r.getBottom(), false);
    lens.addColour (0.45, Colour (0xff4ef041));
    g.setGradientFill (lens);
    g.fillAll();
    ColourGradient core (juce::Colours::white.withAlpha (0.55f), r.getCentreX(), r.getCentreY() - 1.0f,
                         juce::Colours::white.withAlpha (0.0f), r.getCentreX() + 13.0f, r.getCentreY(), true);
    g.setGradientFill (core);
    g.fillRect (r);
    g.setColour (juce::Colours::black.withAlpha (0.07f));
    for (int y = 2; y < image.getHeight(); y += 3)
        g.fillRect (0, y, image.getWidth(), 1);
    g.setColour (Colour (0xff176a14));
    g.drawRect (r, 1.0f);
    return image;
}

//==============================================================================
Image makeFaceplate()
{
    Image image (Image::RGB, velmar::Panel::width, velmar::Panel::height, true);
    // The fixed seed makes the plate grain reproducible. It runs before the Graphics below exists
    // because it writes pixels directly.
    brushMetal (image, Colour (0xff2d3035), 0x5eed1234u, 1.0f);
    Graphics g (image);
    const auto w = (float) velmar::Panel::width, h = (float) velmar::Panel::height;

    // Plate edges: a lit chamfer along the top, shade along the bottom and the ends.
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    // A 1 px highlight along the top, a 2 px shadow along the bottom and 1 px shadows at both
    // ends.
    g.fillRect (0.0f, 0.0f, w, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRect (0.0f, h - 2.0f, w, 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRect (0.0f, 0.0f, 1.0f, h);
    g.fillRect (w - 1.0f, 0.0f, 1.0f, h);

    // Rack ears: the ends of the plate, set off by a fine fold line.
    constexpr float earWidth = 62.0f;
    for (auto x : { earWidth, w - earWidth })
    {
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRect (x - 1.0f, 0.0f, 1.0f, h);
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        g.fillRect (x, 0.0f, 1.0f, h);
    }
    // Four rack slots 30 px from the ends, at y 44 and 212. The screws below sit 80 px from the
    // ends at the same heights, each with its own slot angle.
    for (auto x : { 30.0f, w - 30.0f })
        for (auto y : { 44.0f, 212.0f })
            drawRackSlot (g, { x, y });
    drawScrew (g, { 80.0f, 44.0f }, 5.5f, 0.35f);
    drawScrew (g, { 80.0f, 212.0f }, 5.5f, 1.1f);
    drawScrew (g, { w - 80.0f, 44.0f }, 5.5f, 0.8f);
    drawScrew (g, { w - 80.0f, 212.0f }, 5.5f, 0.15f);

    // Maker, product and description along the top left; the function along the top right.
    {
        const auto maker = legendFont (17.0f, 0.22f, false);
        const auto product = legendFont (17.0f, 0.10f, false);
        const auto sub = legendFont (9.5f, 0.16f);
        // x advances by each measured string width plus a gap, so the title words, the divider bar
        // and the description sit in a row from x = 100. The 400 px boxes leave room for the long
        // strings.
        float x = 100.0f;
        const float y = 42.0f;
        printText (g, "ORROWELL", { x, y }, maker, ink, juce::Justification::centredLeft, 400.0f);
        x += maker.getStringWidthFloat ("ORROWELL") + 12.0f;
        printText (g, "VELMAR TWIN", { x, y }, product, productBlue, juce::Justification::centredLeft, 400.0f);
        x += product.getStringWidthFloat ("VELMAR TWIN") + 14.0f;
        g.setColour (inkDim.withAlpha (0.7f));
        g.fillRect (x, y - 7.0f, 1.2f, 14.0f);
        x += 12.0f;
        printText (g, "DUAL CHANNEL COMPRESSOR / LIMITER WITH GATE", { x, y + 1.0f }, sub, inkDim,
                   juce::Justification::centredLeft, 400.0f);

        // Right-justified, so this legend ends at 100 px from the right edge of the plate.
        printText (g, "COMPRESSOR / LIMITER / GATE", { w - 100.0f, y + 1.0f }, legendFont (10.5f, 0.22f), inkDim,
                   juce::Justification::centredRight, 400.0f);
    }

    // Power recess with the rocker sitting in it.
    {
        const auto rocker = velmar::Panel::powerButtonBounds();
        // The legend sits 13 px above the rocker. The recess is 4 px larger than its bounds, and
        // the on-state rocker picture is drawn into it.
        printText (g, "POWER", { (float) rocker.getCentreX(), (float) rocker.getY() - 13.0f },
                   legendFont (10.0f, 0.12f), ink);
        drawRecess (g, rocker.toFloat().expanded (4.0f), 6.0f, wellFloor);
        g.drawImageAt (makeRocker (true), rocker.getX(), rocker.getY());
    }

    // Channel sections.
    const Rectangle<float> sections[velmar::Panel::numChannels] = { { 176.0f, 62.0f, 626.0f, 184.0f },
                                                                    { 858.0f, 62.0f, 674.0f, 184.0f } };
    const char* const sectionNames[velmar::Panel::numChannels] = { "CHANNEL A", "CHANNEL B" };
    // Indexed by the same i as Panel::knob, so this order follows that table's knob order.
    const KnobLegend knobLegends[velmar::Panel::knobsPerChannel] = {
        { "THRESHOLD", minus ("40"), "+20", "dB" },
        { "RATIO", "1:1", String (juce::CharPointer_UTF8 ("\xe2\x88\x9e:1")), "" },
        { "ATTACK", ".1", "200", "ms" },
        { "RELEASE", ".05", "3", "s" },
        { "OUTPUT", minus ("20"), "+20", "dB" },
        { "GATE", "OFF", minus ("10"), "dB" },
    };
    // Two rows of text per button: the first in ink 22 px above the button, the second in inkDim
    // 11 px above.
    const char* const buttonLegends[velmar::Panel::buttonsPerChannel][2] = { { "COMP", "LIMIT" },
                                                                             { "PEAK", "RMS" },
                                                                             { "HARD", "SOFT" } };
    // One unlit button picture is reused for every well on the plate.
    const auto unlitButton = makeButton (ButtonLight::unlit);

    for (int ch = 0; ch < velmar::Panel::numChannels; ++ch)
    {
        const auto s = sections[ch];
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        // Each section outline is drawn twice: a dark copy 1 px lower, then the blue one. The
        // channel name goes at its bottom-left corner.
        g.drawRoundedRectangle (s.translated (0.0f, 1.0f), 9.0f, 1.3f);
        g.setColour (outlineBlue.withAlpha (0.9f));
        g.drawRoundedRectangle (s, 9.0f, 1.3f);
        printText (g, sectionNames[ch], { s.getX() + 14.0f, s.getBottom() - 14.0f }, legendFont (11.0f, 0.16f),
                   outlineBlue.brighter (0.35f), juce::Justification::centredLeft);

        for (int i = 0; i < velmar::Panel::knobsPerChannel; ++i)
        {
            const juce::Point<float> c (velmar::Panel::knob[ch][i][0], velmar::Panel::knob[ch][i][1]);
            // The scale goes first, so the knob body and its drop shadow cover the inner ends of
            // the ticks.
            drawKnobScale (g, c, knobLegends[i]);
            drawKnobBody (g, c);
        }

        for (int i = 0; i < velmar::Panel::buttonsPerChannel; ++i)
        {
            const auto b = velmar::Panel::buttonBounds (ch, i);
            const auto x = (float) b.getCentreX();
            printText (g, buttonLegends[i][0], { x, (float) b.getY() - 22.0f }, legendFont (9.5f, 0.08f), ink);
            printText (g, buttonLegends[i][1], { x, (float) b.getY() - 11.0f }, legendFont (9.5f, 0.08f), inkDim);
            drawPanelWell (g, b, unlitButton);
        }

        // Gate lamp beside the GATE legend: a smoked lens that lights green or red.
        drawUnlitLens (g, velmar::Panel::gateLensCentre (ch), Colour (0xff2a2522));

        // Gain-reduction ladder: legend with a bracket over the row, numbers underneath.
        const auto left = velmar::Panel::grX[ch][0] + 0.5f,
                   right = velmar::Panel::grX[ch][velmar::Panel::numLadderLeds - 1] + 0.5f;
        const auto labelY = velmar::Panel::grY - 21.0f;
        const auto labelFont = legendFont (9.5f, 0.14f);
        const String label ("GAIN REDUCTION (dB)");
        const auto labelHalf = labelFont.getStringWidthFloat (label) * 0.5f + 7.0f;
        const auto mid = (left + right) * 0.5f;
        printText (g, label, { mid, labelY }, labelFont, ink);
        g.setColour (inkDim.withAlpha (0.8f));
        g.fillRect (left - 4.0f, labelY, mid - labelHalf - (left - 4.0f), 1.0f);
        g.fillRect (mid + labelHalf, labelY, right + 4.0f - (mid + labelHalf), 1.0f);
        g.fillRect (left - 4.0f, labelY, 1.0f, 4.0f);
        g.fillRect (right + 3.0f, labelY, 1.0f, 4.0f);

        for (int i = 0; i < velmar::Panel::numLadderLeds; ++i)
        {
            // Each ladder LED gets an unlit lens tinted by its Panel colour index, with its dB
            // value, truncated by the int cast, printed 17.5 px below.
            const auto c = velmar::Panel::ladderLensCentre (ch, i);
            drawUnlitLens (g, c, unlitTint (velmar::Panel::grColour[i]));
            printText (g, String ((int) velmar::Panel::grDb[i]), { c.x, c.y + 17.5f }, legendFont (9.0f, 0.0f), inkDim);
        }
    }

    // STEREO LINK between the sections: legend, lamp and button.
    {
        // The unlit lamp is printed where the link lamp picture goes: a dark green gradient,
        // shadow lines every 3 px from 2 px in, like makeLinkLamp's, and a faint highlight along
        // its top 3 px.
        const auto lamp = Rectangle<int> (velmar::Panel::linkLampImageX, velmar::Panel::linkLampImageY,
                                          velmar::Panel::linkLampWidth, velmar::Panel::linkLampHeight)
                              .toFloat();
        const auto x = velmar::Panel::linkLamp[0];
        printText (g, "STEREO", { x, lamp.getY() - 23.0f }, legendFont (10.0f, 0.12f), ink);
        printText (g, "LINK", { x, lamp.getY() - 12.0f }, legendFont (10.0f, 0.12f), ink);
        drawRecess (g, lamp.expanded (2.0f), 2.5f, Colour (0xff0c0d0e));
        ColourGradient dark (Colour (0xff0f2612), 0.0f, lamp.getY(), Colour (0xff050e07), 0.0f, lamp.getBottom(),
                             false);
        g.setGradientFill (dark);
        g.fillRect (lamp);
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        for (float y = lamp.getY() + 2.0f; y < lamp.getBottom(); y += 3.0f)
            g.fillRect (lamp.getX(), y, lamp.getWidth(), 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRect (lamp.withHeight (3.0f));
        drawPanelWell (g, velmar::Panel::linkButtonBounds(), unlitButton);
    }
    return image;
}

//==============================================================================
Picture makeIcon()
{
    // The brushed metal is made as its own RGB image and converted to ARGB for use as a fill. The
    // plate is inset 14 px on each side, with 34 px corners.
    constexpr auto size = (float) iconSize;
    Image metal (Image::RGB, iconSize, iconSize, true);
    brushMetal (metal, Colour (0xff2d3035), 0x1c0a5eedu, 1.0f);

    Image image (Image::ARGB, iconSize, iconSize, true);
    Graphics g (image);

    // A square tile of the plate, with its lit top chamfer and the section outline.
    const auto plate = Rectangle<float> (size, size).reduced (14.0f);
    constexpr float corner = 34.0f;
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (plate.translated (0.0f, 3.0f).expanded (1.5f), corner + 1.5f);
    {
        // The saved state is restored at the end of the block. The clip to the outline keeps the
        // highlight line, shifted 1 px down, inside the plate.
        Graphics::ScopedSaveState state (g);
        juce::Path outline;
        outline.addRoundedRectangle (plate, corner);
        g.setFillType (juce::FillType (metal.convertedToFormat (Image::ARGB), {}));
        g.fillPath (outline);
        g.reduceClipRegion (outline);
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.drawRoundedRectangle (plate.translated (0.0f, 1.0f), corner, 1.5f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (plate, corner, 1.5f);
    g.setColour (outlineBlue.withAlpha (0.9f));
    // The section outline is inset 11 px, with its corner radius reduced by 10 so it follows the
    // plate's curve.
    g.drawRoundedRectangle (plate.reduced (11.0f), corner - 10.0f, 2.5f);

    // One chrome knob with its scale, at two and a half times the panel's size.
    constexpr float knobScale = 2.5f;
    const juce::Point<float> knobCentre (size * 0.5f, 112.0f);
    {
        Graphics::ScopedSaveState state (g);
        // Scaling before translating lets the knob helpers draw around the origin in panel pixels
        // and land at knobCentre, 2.5 times larger. The empty legend leaves only the ticks.
        g.addTransform (juce::AffineTransform::scale (knobScale).translated (knobCentre));
        drawKnobScale (g, {}, { "", {}, {}, {} });
        drawKnobBody (g, {});
        // The white pointer, a little past noon.
        const auto tip = onArc ({}, 40.0f, 13.0f), base = onArc ({}, 40.0f, 4.0f);
        g.setColour (juce::Colours::white);
        g.drawLine ({ base, tip }, 2.2f);
    }

    // A gain-reduction ladder below it, lit up to the yellow.
    const LedColour ladder[] = { LedColour::green, LedColour::green, LedColour::yellow, LedColour::yellow,
                                 LedColour::red };
    constexpr int lit = 4;
    constexpr float ledScale = 1.3f, ledPitch = 30.0f;
    for (int i = 0; i < 5; ++i)
    {
        // Five LEDs 30 px apart, centred on the icon: offsets from -60 to +60 px at y = 202.
        const juce::Point<float> c (size * 0.5f + ((float) i - 2.0f) * ledPitch, 202.0f);
        Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (ledScale).translated (c));
        // Every position gets an unlit lens. The first lit = 4 also get the lit picture, drawn at
        // -16, -16 so it centres near the transformed origin.
        drawUnlitLens (g, {}, unlitTint (i < 2 ? 2 : (i < 4 ? 1 : 0)));
        if (i < lit)
            g.drawImageAt (makeLed (ladder[i]), -16, -16);
    }
    // The picture is paired with the file name it is saved under.
    return { "velmar-twin.png", image };
}

// Builds each picture from scratch and pairs it with a file name. button_unlit.png is the same
// picture the faceplate prints in its wells.
std::vector<Picture> makeAll()
{
    return {
        { "panel.png", makeFaceplate() },
        { "button_lit.png", makeButton (ButtonLight::red) },
        { "button_unlit.png", makeButton (ButtonLight::unlit) },
        { "button_green.png", makeButton (ButtonLight::green) },
        { "rocker_on.png", makeRocker (true) },
        { "rocker_off.png", makeRocker (false) },
        { "led_red_on.png", makeLed (LedColour::red) },
        { "led_yellow_on.png", makeLed (LedColour::yellow) },
        { "led_green_on.png", makeLed (LedColour::green) },
        { "link_on.png", makeLinkLamp() },
    };
}
} // namespace velmar::artwork
