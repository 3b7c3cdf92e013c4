#pragma once

// One channel's parts as its settings make them for one block.

#include "Ballistics.h"
#include "EngineTypes.h"
#include "GainComputer.h"
#include "Gate.h"
#include "LevelDetector.h"

namespace velmar::dsp
{
struct ChannelParts
{
    LevelDetector detector;
    GainComputer computer;
    Ballistics ballistics;
    Gate gate;

    // The gain computer's and the gate's boundaries take a search to find, so they are kept in
    // `boundaries` and found again only when the settings they come from change.
    static ChannelParts from (const ChannelSettings& settings, const BlockConstants& constants,
                              ChannelDspState::BoundaryCache& boundaries) noexcept;
};
} // namespace velmar::dsp
