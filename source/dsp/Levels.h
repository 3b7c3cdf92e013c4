#pragma once

// Levels are linear magnitudes (1.0 = 0 dBFS). Every part that takes a logarithm of one first adds
// levelOffset, so silence reads as a finite level; in decibels, levels stop at floorDb.

namespace velmar::dsp
{
inline constexpr float levelOffset = 1e-9f;
inline constexpr float floorDb = -140.0f;
} // namespace velmar::dsp
