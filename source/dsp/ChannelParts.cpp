/*
 * Builds one channel's level detector, gain computer, ballistics and gate from its settings and
 * the sample-rate constants. The costly boundary searches come from a per-channel cache, which
 * recomputes them only when the threshold, knee, gate threshold or gate switch changes.
 */
#include "ChannelParts.h"

namespace velmar::dsp
{
namespace
{
ChannelDspState::Boundaries boundariesFor (const ChannelDspState::BoundarySettings& s) noexcept
{
    // With the gate off, its boundaries stay 0 and are never searched for, since a disabled gate
    // is open whatever the level.
    const auto gate = s.gateEnabled ? Gate::thresholdsFor (s.gateThresholdDbfs) : Gate::Thresholds {};
    return { GainComputer::quietBelowFor (s.thresholdDbfs, s.kneeDb), gate.openFrom, gate.holdFrom };
}
} // namespace

ChannelParts ChannelParts::from (const ChannelSettings& s, const BlockConstants& constants,
                                 ChannelDspState::BoundaryCache& boundaries) noexcept
{
    const auto& edges =
        boundaries.get ({ s.thresholdDbfs, s.kneeDb, s.gateThresholdDbfs, s.gateEnabled }, boundariesFor);

    ChannelParts parts;
    parts.detector =
        LevelDetector (s.peakMode ? LevelDetector::Mode::peak : LevelDetector::Mode::rms, constants.rmsCoeff);
    parts.computer = GainComputer (s.thresholdDbfs, s.slope, s.kneeDb, edges.quietBelow);
    parts.ballistics = Ballistics (s.attackCoeff, s.releaseCoeff);
    parts.gate = Gate (s.gateEnabled, { edges.openFrom, edges.holdFrom },
                       Gate::closeStepFor (s.gateRateSeconds, constants.sampleRate), constants.gateFollowCoeff,
                       constants.gateOpenCoeff);
    return parts;
}
} // namespace velmar::dsp
