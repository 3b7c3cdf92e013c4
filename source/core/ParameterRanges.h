#pragma once

// Ranges and defaults of the parameters in plain units, free of the framework so that tools which
// drive the hosted plug-in can validate values with the same numbers the plug-in registers.
namespace velmar::ranges
{
struct Range
{
    float min, max;
    float step;          // 0 = continuous
    float defaultValue;
    bool logarithmic;    // geometric mapping: normalised p -> min * (max / min)^p
    bool isSwitch;
};

inline constexpr Range threshold { -40.0f, 20.0f, 0.1f, -10.0f, false, false };
inline constexpr Range ratio { 0.0f, 1.0f, 0.001f, 0.5f, false, false };
inline constexpr Range attack { 0.1f, 200.0f, 0.0f, 3.0f, true, false };
inline constexpr Range release { 0.05f, 3.0f, 0.0f, 0.15f, true, false };
inline constexpr Range output { -20.0f, 20.0f, 0.1f, 0.0f, false, false };
inline constexpr Range gate { -70.0f, -10.0f, 0.1f, -70.0f, false, false };
inline constexpr Range gateRate { 0.02f, 2.0f, 0.0f, 0.05f, true, false };

constexpr Range switchRange (bool on) { return { 0.0f, 1.0f, 1.0f, on ? 1.0f : 0.0f, false, true }; }

// Per-channel ranges in the order of the channel table (threshold ... meterOut).
inline constexpr Range channel[] = {
    threshold, ratio, attack, release, output, gate, gateRate,
    switchRange (true),  // comp
    switchRange (true),  // peak
    switchRange (false), // hard
    switchRange (true),  // meterOut
};

inline constexpr Range link = switchRange (true);
inline constexpr Range power = switchRange (true);
inline constexpr Range scExternal = switchRange (false);
} // namespace velmar::ranges
