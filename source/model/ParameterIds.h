#pragma once

// The names code uses for the parameters: the global switches' identifiers, and the indices of the
// channel parameters' rows. Saved projects and preset files name parameters by their identifiers:
// they never change. Everything else about a parameter is its row in ParameterTable.h.
namespace velmar::ids
{
inline constexpr const char* link = "link";
inline constexpr const char* power = "power";
inline constexpr const char* scExternal = "scExternal";

// Indices of the channel parameters' rows in the parameter table (ParameterTable.h, where each
// row spells its identifier), in the order hosts see each channel's parameters.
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
} // namespace velmar::ids
