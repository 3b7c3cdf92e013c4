#include "ChannelParts.h"

namespace velmar::dsp
{
ChannelParts ChannelParts::from (const ChannelSettings& s, const BlockConstants& constants,
                                 ChannelDspState::Boundaries& cache) noexcept
{
    const bool cached = cache.valid && cache.thresholdDbfs == s.thresholdDbfs && cache.kneeDb == s.kneeDb
        && cache.gateEnabled == s.gateEnabled && cache.gateThresholdDbfs == s.gateThresholdDbfs;
    if (! cached)
    {
        cache.valid = true;
        cache.thresholdDbfs = s.thresholdDbfs;
        cache.kneeDb = s.kneeDb;
        cache.gateEnabled = s.gateEnabled;
        cache.gateThresholdDbfs = s.gateThresholdDbfs;
        cache.quietBelow = GainComputer::quietBelowFor (s.thresholdDbfs, s.kneeDb);
        const auto gateEdges = s.gateEnabled ? Gate::thresholdsFor (s.gateThresholdDbfs) : Gate::Thresholds {};
        cache.openFrom = gateEdges.openFrom;
        cache.holdFrom = gateEdges.holdFrom;
    }

    ChannelParts parts;
    parts.detector =
        LevelDetector (s.peakMode ? LevelDetector::Mode::peak : LevelDetector::Mode::rms, constants.rmsCoeff);
    parts.computer = GainComputer (s.thresholdDbfs, s.slope, s.kneeDb, cache.quietBelow);
    parts.ballistics = Ballistics (s.attackCoeff, s.releaseCoeff);
    parts.gate = Gate (s.gateEnabled, { cache.openFrom, cache.holdFrom },
                       Gate::closeStepFor (s.gateRateSeconds, constants.sampleRate), constants.gateFollowCoeff,
                       constants.gateOpenCoeff);
    return parts;
}
} // namespace velmar::dsp
