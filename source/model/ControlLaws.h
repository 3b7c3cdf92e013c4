#pragma once

// The laws that turn the panel's markings into signal-processing values, named once for the
// parameter texts, the signal path, the factory presets and the tools. Free of the framework.
namespace velmar::laws
{
// The panel is marked in dBu; the signal path works in dBFS, with 0 dBFS at +18 dBu.
inline constexpr float dbuAtFullScale = 18.0f;
constexpr float dbfsFromDbu (float dBu) noexcept { return dBu - dbuAtFullScale; }

// The gate knob's bottom position is Off. Anything at or below the edge counts as Off, so a value
// a host has rounded near the bottom stays Off as well.
inline constexpr float gateOffDbu = -70.0f;
inline constexpr float gateOffEdgeDbu = -69.99f;
constexpr bool gateIsOff (float dBu) noexcept { return dBu <= gateOffEdgeDbu; }

// Ratios from here up are shown, and set by presets, as the limiter's ∞:1.
inline constexpr float infiniteRatio = 999.0f;

// Soft knee width of the gain computer; a hard knee is 0 dB wide.
inline constexpr float softKneeDb = 6.0f;

// The ratio knob: position 0 ... 1 to the compression slope 1 - 1/ratio, through the slopes of
// 1:1, 1.5:1, 2:1, 4:1, 8:1, 20:1 and ∞:1 spaced evenly over the travel. Interpolating the slope
// rather than the ratio keeps the bottom of the travel gentle.
float slopeFromKnob (float knob) noexcept;

// The knob position that gives `ratio` (ratios from infiniteRatio up give the top).
float knobForRatio (float ratio) noexcept;
} // namespace velmar::laws
