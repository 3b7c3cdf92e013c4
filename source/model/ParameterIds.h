#pragma once

// The parameters' identifiers, the one place they are spelled. Saved projects and preset files
// name parameters by them: they never change. Everything else about a parameter is in
// ParameterTable.h.
namespace velmar::ids
{
inline constexpr const char* link = "link";
inline constexpr const char* power = "power";
inline constexpr const char* scExternal = "scExternal";

// Indices of the per-channel bases, in the order hosts see each channel's parameters.
enum ChannelParam
{
    threshold = 0,
    ratio,
    attack,
    release,
    output,
    gate,
    gateRate,
    comp,
    peak,
    hard,
    meterOut,
    numChannelParams
};

// A channel parameter's identifier is its base followed by "_A" or "_B".
inline constexpr const char* channelBases[numChannelParams] = {
    "threshold", "ratio", "attack", "release", "output", "gate", "gateRate", "comp", "peak", "hard", "meterOut",
};
} // namespace velmar::ids
