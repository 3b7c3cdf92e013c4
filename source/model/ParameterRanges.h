#pragma once

#include "model/ControlLaws.h"

// Ranges and defaults of the continuous parameters in plain units, and the shape of a switch's,
// for the parameter table. Free of the framework so that tools which drive the hosted plug-in
// validate values with the same numbers the plug-in registers.
namespace velmar::ranges
{
struct Range
{
    float min, max;
    float step; // 0 = continuous
    float defaultValue;
    bool logarithmic; // geometric mapping: normalised p -> min * (max / min)^p
    bool isSwitch;
};

inline constexpr Range threshold { -40.0f, 20.0f, 0.1f, -10.0f, false, false };
inline constexpr Range ratio { 0.0f, 1.0f, 0.001f, 0.5f, false, false };
inline constexpr Range attack { 0.1f, 200.0f, 0.0f, 3.0f, true, false };
inline constexpr Range release { 0.05f, 3.0f, 0.0f, 0.15f, true, false };
inline constexpr Range output { -20.0f, 20.0f, 0.1f, 0.0f, false, false };
// The gate knob's bottom is Off, and it starts there.
inline constexpr Range gate { laws::gateOffDbu, -10.0f, 0.1f, laws::gateOffDbu, false, false };
inline constexpr Range gateRate { 0.02f, 2.0f, 0.0f, 0.05f, true, false };

constexpr Range switchRange (bool on) { return { 0.0f, 1.0f, 1.0f, on ? 1.0f : 0.0f, false, true }; }
} // namespace velmar::ranges
