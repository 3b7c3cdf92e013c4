#pragma once

// The stereo link's rule, read by each place that follows it: while linked, channel A leads. The
// audio runs channel B on A's controls, both gate lamps follow A's threshold, and the gang
// (link/ChannelGang.h) copies A onto B when the link is switched on or both move at once.
namespace velmar::stereo
{
constexpr int leadingChannel = 0;

// The channel whose controls `channel` runs on.
constexpr int controllingChannel (int channel, bool linked) noexcept { return linked ? leadingChannel : channel; }
} // namespace velmar::stereo
