#pragma once

#include <cstdint>

#include "model/ParameterTable.h"

// The LV2 plug-in's ports by index, as its Turtle description declares them and its code connects
// them. The audio ports keep the indices and symbols the bundle has always had, so hosts' saved
// connections still find them; every parameter follows as a control input in the hosts' order
// (the parameter table's), then the outputs hosts show as meters and the host's own switches.
namespace velmar::lv2::ports
{
inline constexpr uint32_t mainIn = 0; // left, right
inline constexpr uint32_t sidechainIn = 2; // left, right
inline constexpr uint32_t mainOut = 4; // left, right
inline constexpr uint32_t numMainChannels = 2;
inline constexpr uint32_t numSidechainChannels = 2;

inline constexpr uint32_t firstParameter = 6;
inline constexpr uint32_t numParameters = (uint32_t) params::numParameters;

inline constexpr uint32_t latency = firstParameter + numParameters;
inline constexpr uint32_t gainReduction = latency + 1; // channel A, then B
inline constexpr uint32_t freeWheeling = gainReduction + 2;
inline constexpr uint32_t enabled = freeWheeling + 1;
inline constexpr uint32_t count = enabled + 1;

// The range hosts are told the gain-reduction outputs move in, in dB.
inline constexpr float maxGainReductionDb = 40.0f;

constexpr bool isParameter (uint32_t index) noexcept
{
    return index >= firstParameter && index < firstParameter + numParameters;
}
} // namespace velmar::lv2::ports
