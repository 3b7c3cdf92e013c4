#include "model/ControlLaws.h"

#include <algorithm>

namespace velmar::laws
{
float slopeFromKnob (float knob) noexcept
{
    static constexpr float anchors[] = { 0.0f, 1.0f / 3.0f, 0.5f, 0.75f, 0.875f, 0.95f, 1.0f };

    if (knob < 0.0f)
        return 0.0f;
    if (knob > 1.0f)
        return 1.0f;

    const auto x = 6.0f * knob;
    const auto i = std::min (5, (int) x);
    return anchors[i] + (x - (float) i) * (anchors[i + 1] - anchors[i]);
}

float knobForRatio (float ratio) noexcept
{
    if (ratio >= infiniteRatio)
        return 1.0f;

    // The law is monotonic but piecewise, so a fixed bisection is simpler than inverting each
    // segment; 40 halvings take float to its resolution. A NaN ratio never compares below the
    // slope and ends near 0, the gentlest setting.
    const float target = 1.0f - 1.0f / ratio;
    float lo = 0.0f, hi = 1.0f;

    for (int step = 0; step < 40; ++step)
    {
        const float mid = (lo + hi) * 0.5f;
        if (slopeFromKnob (mid) < target)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) * 0.5f;
}
} // namespace velmar::laws
