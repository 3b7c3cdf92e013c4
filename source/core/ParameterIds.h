#pragma once

// Identifiers of the three global switches. Per-channel identifiers are made by
// VelmarTwinAudioProcessor::pid from the bases in VelmarTwinAudioProcessor::channelParams.
namespace velmar::ids
{
inline constexpr const char* link = "link";
inline constexpr const char* power = "power";
inline constexpr const char* scExternal = "scExternal";

// Indices of the per-channel bases in channelParams; the DSP's per-channel value tables use them.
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
