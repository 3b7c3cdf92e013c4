/*
 * Draws and drives two pill-shaped switch chips that share the anonymous helpers: ChipGeometry
 * derives every measure from the component's bounds, the paint helpers draw the common background,
 * title and segments, and classifyRelease turns a mouse release into a switch action. Each chip
 * mirrors a host parameter through a ParameterAttachment. The attachment's callback sets the
 * chip's bool when the parameter changes, and a click pushes the new value back as one complete
 * gesture. SidechainChip also polls its level and presence sources on a timer to animate its lamp,
 * repainting only the lamp's area when its look changes.
 */
#include "editor/Chips.h"

#include "editor/JuceCompat.h"
#include "editor/Palette.h"

#include <cmath>

namespace velmar
{
namespace
{
const juce::Colour chipBackground { 0xff0b1015 };
const juce::Colour activeSegment { 0xff2b3b4b };
const juce::Colour darkLamp { 0xff2a333c };

const char* const sidechainExternalTip =
    "Side-chain: EXTERNAL. The compressor listens to the side-chain input your DAW sends to this plugin "
    "(amber dot = no side-chain signal arriving, green = key signal arriving; it flashes brighter on each hit).";
const char* const sidechainInternalTip =
    "Side-chain: OFF. The compressor listens to its own input. Click EXT to key it from your DAW's side-chain.";

// Every measure is given for a 38-pixel chip and scales with the height through u.
struct ChipGeometry
{
    // Worked for a 38-pixel chip 243 wide: u = 1, r = 19, sw = 46, sh = 28, sy = 5, xR = 192 and
    // xL = 144. The two segments sit flush right with a 5u margin and a 2u gap between them.
    explicit ChipGeometry (juce::Rectangle<int> bounds)
        : w ((float) bounds.getWidth()), h ((float) bounds.getHeight()), u (h / 38.0f), r (h / 2.0f), sw (46.0f * u),
          sh (h - 10.0f * u), sy (h / 2.0f - sh / 2.0f), xR (w - 5.0f * u - sw), xL (xR - sw - 2.0f * u)
    {}

    // The status lamp sits in the left end cap; its halo is the widest part of it.
    float lampRadius() const { return 4.2f * u; }
    float lampHaloRadius() const { return 3.2f * lampRadius(); }

    juce::Rectangle<float> offSegment() const { return { xL, sy, sw, sh }; }
    juce::Rectangle<float> onSegment() const { return { xR, sy, sw, sh }; }
    juce::Rectangle<float> titleBand (float fromX) const
    {
        // The band stops 6u short of the OFF segment; on a chip too narrow for that its width
        // clamps to 0 instead of going negative.
        return { fromX, 0.0f, juce::jmax (0.0f, xL - 6.0f * u - fromX), h };
    }

    float w, h, u, r, sw, sh, sy, xR, xL;
};

juce::Font chipFont (float height, float kerning)
{
    return juce::Font (juce::FontOptions (juce::String(), height, juce::Font::bold).withKerningFactor (kerning));
}

void paintChipBackground (juce::Graphics& g, const ChipGeometry& c, bool hover)
{
    const juce::Rectangle<float> all (0.0f, 0.0f, c.w, c.h);
    g.setColour (chipBackground);
    g.fillRoundedRectangle (all, c.r);
    // A shadow that fades out over the top 7u, laid over the flat fill.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.45f), 0.0f, 0.0f,
                                             juce::Colours::transparentBlack, 0.0f, 7.0f * c.u, false));
    g.fillRoundedRectangle (all, c.r);
    g.setColour (hover ? accent.withAlpha (0.75f) : line);
    // The outline is inset half a pixel so its stroke stays inside the bounds, and it turns
    // accent-coloured on hover.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, c.w - 1.0f), juce::jmax (0.0f, c.h - 1.0f), c.r, 1.2f * c.u);
}

void paintSegments (juce::Graphics& g, const ChipGeometry& c, bool active, const char* onLabel)
{
    // A radius of half the segment height gives the selected segment round ends.
    auto paintSelected = [&g, &c] (juce::Rectangle<float> s) {
        g.setColour (activeSegment);
        g.fillRoundedRectangle (s, c.sh / 2.0f);
        g.setColour (accent.withAlpha (0.55f));
        g.drawRoundedRectangle (s.getX() + 0.5f, s.getY() + 0.5f, juce::jmax (0.0f, c.sw - 1.0f),
                                juce::jmax (0.0f, c.sh - 1.0f), c.sh / 2.0f, c.u);
    };

    g.setFont (chipFont (11.5f * c.u, 0.14f));
    // Only the selected segment gets a fill; its label is drawn bright and the other label dim.
    if (! active)
        paintSelected (c.offSegment());
    g.setColour (active ? dim.withAlpha (0.8f) : text);
    g.drawText ("OFF", c.offSegment(), juce::Justification::centred, false);

    if (active)
        paintSelected (c.onSegment());
    g.setColour (active ? text : dim.withAlpha (0.8f));
    g.drawText (onLabel, c.onSegment(), juce::Justification::centred, false);
}

void paintTitle (juce::Graphics& g, const ChipGeometry& c, const char* title, float fromX)
{
    g.setFont (chipFont (12.0f * c.u, 0.18f));
    g.setColour (accent);
    g.drawText (title, c.titleBand (fromX), juce::Justification::centredLeft, false);
}

enum class ChipClick
{
    none,
    switchOff,
    switchOn
};

// A release counts only over the chip; a segment selects its state, the rest of the chip toggles.
ChipClick classifyRelease (const juce::Component& chip, const juce::MouseEvent& e, bool active)
{
    // Releasing outside the chip cancels the click, so dragging off it does nothing.
    if (! chip.getLocalBounds().contains (e.getPosition()))
        return ChipClick::none;

    const ChipGeometry c (chip.getLocalBounds());
    // Clicking the segment that is already selected does nothing. Anywhere else toggles: when
    // active, a click on the title gives switchOff.
    if (c.offSegment().contains (e.position))
        return active ? ChipClick::switchOff : ChipClick::none;
    if (c.onSegment().contains (e.position))
        return active ? ChipClick::none : ChipClick::switchOn;
    return active ? ChipClick::switchOff : ChipClick::switchOn;
}
} // namespace

//==============================================================================
SidechainChip::SidechainChip (juce::RangedAudioParameter& param, std::function<float()> level,
                              std::function<bool()> present)
    : attachment (param,
                  [this] (float value) {
                      // Any parameter value above 0.5 counts as external.
                      isExternal = value > 0.5f;
                      updateTooltip();
                      repaint();
                  }),
      levelSource (std::move (level)), presentSource (std::move (present))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The initial update sets isExternal from the parameter before the first paint. The lamp timer
    // then ticks every 33 ms.
    attachment.sendInitialUpdate();
    updateTooltip();
    startTimer (33);
}

SidechainChip::~SidechainChip() { stopTimer(); }

// Width scales with height: 38 gives roundToInt(243.2) = 243.
int SidechainChip::widthFor (int height) { return juce::roundToInt ((float) height * 6.4f); }

void SidechainChip::updateTooltip() { setTooltip (isExternal ? sidechainExternalTip : sidechainInternalTip); }

void SidechainChip::setExternal (bool shouldBeExternal)
{
    isExternal = shouldBeExternal;
    // The value goes out as one begin/set/end gesture, so the host records a single change.
    attachment.setValueAsCompleteGesture (shouldBeExternal ? 1.0f : 0.0f);
    updateTooltip();
    repaint();
}

void SidechainChip::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void SidechainChip::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void SidechainChip::mouseUp (const juce::MouseEvent& e)
{
    switch (classifyRelease (*this, e, isExternal))
    {
        case ChipClick::switchOff: setExternal (false); break;
        case ChipClick::switchOn: setExternal (true); break;
        case ChipClick::none: break;
    }
}

void SidechainChip::timerCallback()
{
    const auto present = presentSource != nullptr && presentSource();
    // Maps the reading linearly and clamps it to 0..1: -60 gives 0, -36 gives 0.5 and -12 gives 1.
    const auto level = levelSource != nullptr ? juce::jlimit (0.0f, 1.0f, (levelSource() + 60.0f) / 48.0f) : 0.0f;

    // The look is taken before glow and phase move, so that only a visible change triggers a
    // repaint.
    const auto shown = lampLook();

    // Peak hold with a quick decay: every hit flashes, then sinks back to the resting glow.
    glow = level > glow ? level : glow * 0.85f;
    // At 0.12 rad per 33 ms tick, one amber pulse lasts about 52 ticks.
    phase += 0.12;

    if (present != signalPresent)
    {
        signalPresent = present;
        updateTooltip();
    }

    // Only the lamp is animated, and only while it shows EXT; a green lamp resting at its floor
    // does not change at all.
    if (lampLook() != shown)
        repaint (lampArea());
}

SidechainChip::LampLook SidechainChip::lampLook() const
{
    // A default look has intensity 0, which paint draws as the dark lamp with no halo.
    if (! isExternal)
        return {};

    if (signalPresent)
        return { juce::Colour (0xff53e06a), juce::jlimit (0.35f, 1.0f, glow) };

    // The amber intensity swings between 0.30 and 0.80.
    return { juce::Colour (0xffe0a030), 0.55f + 0.25f * std::sin ((float) phase) };
}

juce::Rectangle<int> SidechainChip::lampArea() const
{
    const ChipGeometry c (getLocalBounds());
    const auto halo = c.lampHaloRadius();
    // The halo's square is centred on the lamp at (r, r), rounded outward to whole pixels and
    // clipped to the chip, so a partial repaint covers the whole halo.
    return juce::Rectangle<float> (2.0f * halo, 2.0f * halo)
        .withCentre ({ c.r, c.r })
        .getSmallestIntegerContainer()
        .getIntersection (getLocalBounds());
}

void SidechainChip::paint (juce::Graphics& g)
{
    const ChipGeometry c (getLocalBounds());
    paintChipBackground (g, c, hover);

    const auto r = c.r, m = c.lampRadius(), halo = c.lampHaloRadius();
    const auto look = lampLook();
    const auto base = look.base;
    const auto o = look.intensity;
    auto lamp = darkLamp;

    if (o > 0.0f)
    {
        g.setGradientFill (
            juce::ColourGradient (base.withAlpha (0.55f * o), r, r, base.withAlpha (0.0f), r + halo, r, true));
        g.fillEllipse (r - halo, r - halo, 2.0f * halo, 2.0f * halo);
        // The lamp blends toward darkLamp as intensity falls: at 1 it is fully the base colour, at
        // 0.35 mostly dark.
        lamp = base.interpolatedWith (darkLamp, 1.0f - o);
    }

    g.setColour (lamp);
    g.fillEllipse (r - m, r - m, 2.0f * m, 2.0f * m);
    g.setColour (juce::Colours::white.withAlpha (o > 0.0f ? 0.45f : 0.1f));
    g.fillEllipse (juce::Rectangle<float> (0.9f * m, 0.7f * m).withCentre ({ r - 0.3f * m, r - 0.35f * m }));

    // The title starts 9u past the lamp's right edge.
    paintTitle (g, c, "SIDECHAIN", r + m + 9.0f * c.u);
    paintSegments (g, c, isExternal, "EXT");
}

//==============================================================================
LinkChip::LinkChip (juce::RangedAudioParameter& param, juce::String onTip, juce::String offTip)
    : attachment (param,
                  [this] (float value) {
                      isOn = value > 0.5f;
                      setTooltip (isOn ? onTooltip : offTooltip);
                      repaint();
                  }),
      onTooltip (std::move (onTip)), offTooltip (std::move (offTip))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The initial update also sets the first tooltip, because the constructor sets none itself.
    attachment.sendInitialUpdate();
}

LinkChip::~LinkChip() = default;

int LinkChip::widthFor (int height) { return juce::roundToInt ((float) height * 6.9f); }

void LinkChip::setOn (bool shouldBeOn)
{
    isOn = shouldBeOn;
    attachment.setValueAsCompleteGesture (shouldBeOn ? 1.0f : 0.0f);
    setTooltip (isOn ? onTooltip : offTooltip);
    repaint();
}

void LinkChip::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void LinkChip::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void LinkChip::mouseUp (const juce::MouseEvent& e)
{
    switch (classifyRelease (*this, e, isOn))
    {
        case ChipClick::switchOff: setOn (false); break;
        case ChipClick::switchOn: setOn (true); break;
        case ChipClick::none: break;
    }
}

void LinkChip::paint (juce::Graphics& g)
{
    const ChipGeometry c (getLocalBounds());
    paintChipBackground (g, c, hover);

    // The icon's centre sits 2u right of the end cap's centre.
    const auto cx = c.r + 2.0f * c.u, cy = c.r;
    const juce::Colour lit (0xff6fc3ff);
    auto ring = juce::Colour (0xff4a5663);
    if (isOn)
    {
        const auto haloRadius = 16.0f * c.u;
        g.setGradientFill (
            juce::ColourGradient (lit.withAlpha (0.35f), cx, cy, lit.withAlpha (0.0f), cx + haloRadius, cy, true));
        g.fillEllipse (cx - haloRadius, cy - haloRadius, 2.0f * haloRadius, 2.0f * haloRadius);
        ring = lit;
    }

    // Ring centres 7.2u apart with radius 5.2u overlap like chain links.
    const auto linkRadius = 5.2f * c.u, offset = 3.6f * c.u;
    g.setColour (ring);
    for (auto x : { cx - offset, cx + offset })
        g.drawEllipse (x - linkRadius, cy - linkRadius, 2.0f * linkRadius, 2.0f * linkRadius, 1.9f * c.u);

    // The title starts 9u past the right ring's outer edge.
    paintTitle (g, c, "STEREO LINK", cx + offset + linkRadius + 9.0f * c.u);
    paintSegments (g, c, isOn, "ON");
}
} // namespace velmar
