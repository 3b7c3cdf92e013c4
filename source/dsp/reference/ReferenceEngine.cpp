/*
 * Runs the compressor-with-gate path one sample at a time. For each sample runEngine rectifies the
 * main inputs into the gate inputs and picks the keys from the side chain, from silence or from
 * the inputs themselves; when linked, both channels take the louder of the two. Each channel then
 * advances its gate (gateStep) and its detector and envelope (compressorStep), in that order,
 * before the blend writes io.main in place and raises grMax. All memory between samples and calls
 * lives in ChannelDspState.
 */
#include "dsp/reference/ReferenceEngine.h"

#include <algorithm>
#include <cmath>

namespace velmar::dsp::reference
{
namespace
{
float levelDbfs (float linear)
{
    // The 1e-9 offset keeps log10 finite at silence, and the floor clamps it: a linear 0 gives
    // 20·log10(1e-9) = -180, which is returned as -140.
    const float level = 20.0f * std::log10 (linear + 1e-9f);
    return level <= -140.0f ? -140.0f : level;
}
} // namespace

// Below threshold there is no reduction; above it the reduction is slope times the excess. With a
// knee, a quadratic joins the two lines across x in [-w/2, w/2]. For example, with w = 6 and s =
// 0.5, x = 0 gives 0.5·9/12 = 0.375 dB, and x = 3 gives 1.5, which equals s·x.
float staticGainReductionDb (const ChannelSettings& settings, float levelDbfs)
{
    const float x = levelDbfs - settings.thresholdDbfs;
    const float w = settings.kneeDb;
    const float s = settings.slope;

    if (w == 0.0f)
        return s * std::max (x, 0.0f);
    if (2.0f * x >= w)
        return s * x;
    if (2.0f * x <= -w)
        return 0.0f;
    const float u = x + 0.5f * w;
    return s * u * u / (2.0f * w);
}

void gateStep (ChannelDspState& state, const ChannelSettings& settings, const BlockConstants& constants, float g)
{
    // The peak follower rises at once to g and otherwise decays by gateFollowCoeff each sample.
    state.gate.level = std::max (g, constants.gateFollowCoeff * state.gate.level);
    const float level = levelDbfs (state.gate.level);
    const float threshold = settings.gateThresholdDbfs;

    bool opening;
    // Hysteresis: above the threshold the gate opens, within 2 dB below it keeps its last state,
    // and further down it closes. A disabled gate always counts as opening.
    if (! settings.gateEnabled || level > threshold)
    {
        state.gate.open = true;
        opening = true;
    }
    else if (level >= threshold - 2.0f)
    {
        opening = state.gate.open;
    }
    else
    {
        state.gate.open = false;
        opening = false;
    }

    if (opening)
    {
        // Clearing ramping makes a later close start a fresh ramp from the current gain.
        state.gate.ramping = false;
        state.gate.gain = 1.0f - (1.0f - state.gate.gain) * constants.gateOpenCoeff;
        return;
    }

    // The ramp falls in equal steps of dB from where it started: only its first step takes the
    // logarithm of the gain, and its dB is carried from step to step (in double, so that even the
    // 384000 steps of a 2 s ramp at 192 kHz add up without drift).
    double d;
    if (state.gate.ramping)
    {
        d = state.gate.rampDb;
    }
    else
    {
        const float start = state.gate.gain == 0.0f ? -100.0f : 20.0f * std::log10 (state.gate.gain);
        d = std::max (start, -100.0f);
    }
    // The ramp covers 80 dB in gateRateSeconds: at 0.5 s and 48000 Hz each step is 80/24000 ≈
    // 0.0033 dB.
    const float stepDb =
        static_cast<float> (80.0 / (static_cast<double> (settings.gateRateSeconds) * constants.sampleRate));
    const double next = d - static_cast<double> (stepDb);
    state.gate.rampDb = next;
    state.gate.ramping = true;
    // Past -80 dB the gain is exactly 0.
    state.gate.gain = next > -80.0 ? std::pow (10.0f, static_cast<float> (next) / 20.0f) : 0.0f;
}

void compressorStep (ChannelDspState& state, const ChannelSettings& settings, const BlockConstants& constants, float k)
{
    float level;
    if (settings.peakMode)
    {
        level = levelDbfs (k);
    }
    else
    {
        // One-pole mean square. The factor 2 in the square root makes a sine of amplitude A read
        // as A.
        const float c = constants.rmsCoeff;
        state.meanSquare = c * state.meanSquare + (1.0f - c) * (k * k);
        level = levelDbfs (std::sqrt (2.0f * state.meanSquare));
    }

    const float r = staticGainReductionDb (settings, level);
    // Attack applies while the target is above the envelope, release otherwise.
    const float c = r > state.grEnvelopeDb ? settings.attackCoeff : settings.releaseCoeff;
    state.grEnvelopeDb = c * state.grEnvelopeDb + (1.0f - c) * r;
}

void runEngine (ChannelDspState state[2], const ChannelSettings settings[2], const BlockConstants& constants,
                const BlockIO& io, float grMax[2])
{
    const int numChannels = std::min (io.numChannels, 2);
    const bool linked = io.linked && numChannels > 1;

    for (int i = 0; i < io.numSamples; ++i)
    {
        const float p = io.power.at (i);
        // With one channel x[1] is 0, and the loop never reads it.
        const float x[2] = { io.main[0][i], numChannels > 1 ? io.main[1][i] : 0.0f };
        float g[2] = { std::fabs (x[0]), std::fabs (x[1]) };
        float k[2];

        switch (io.keys)
        {
            case KeySource::external:
                k[0] = std::fabs (io.keyFirst[i]);
                k[1] = std::fabs (io.keyLast[i]);
                break;
            case KeySource::silent: k[0] = k[1] = 0.0f; break;
            case KeySource::own:
            default:
                k[0] = g[0];
                k[1] = g[1];
                break;
        }

        if (linked)
        {
            g[0] = g[1] = std::max (g[0], g[1]);
            k[0] = k[1] = std::max (k[0], k[1]);
        }

        for (int c = 0; c < numChannels; ++c)
        {
            gateStep (state[c], settings[c], constants, g[c]);
            compressorStep (state[c], settings[c], constants, k[c]);

            const float m = io.compMix[c].at (i);
            const float o = io.outputGain[c].at (i);
            const float gain = std::pow (10.0f, -state[c].grEnvelopeDb / 20.0f);
            // The output gain scales only the compressed share; the dry share (1 - m) is
            // untouched.
            const float y = x[c] * state[c].gate.gain * (m * gain * o + (1.0f - m));
            // p crossfades per sample between input and result, so p = 0 leaves the sample
            // unchanged.
            io.main[c][i] = x[c] + p * (y - x[c]);
            // grMax only grows; the caller seeds it.
            grMax[c] = std::max (grMax[c], m * state[c].grEnvelopeDb * p);
        }
    }
}
} // namespace velmar::dsp::reference
