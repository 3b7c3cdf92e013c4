#include "DemoSignal.h"

namespace velmar::render
{
namespace
{
enum class Drum
{
    kick,
    snare,
    hat
};

struct Hit
{
    double beat; // quarter notes from the start
    Drum drum;
    float gain; // linear, 1 = full hit
};

constexpr double beatsPerSecond = 2.0;
constexpr float floorDbfs = -72.0f;

// Adds one hit starting at `start`; `pan` 0 is channel A only, 1 channel B only.
void addHit (juce::AudioBuffer<float>& buffer, int start, Drum drum, float gain, float pan, juce::Random& random)
{
    const auto rate = demoSampleRate;
    const auto length = juce::jmin (buffer.getNumSamples() - start, (int) (rate * (drum == Drum::hat ? 0.1 : 0.5)));
    const auto fadeLength = (int) (rate * 0.005);
    const float channelGain[] = { gain * std::sqrt (1.0f - pan), gain * std::sqrt (pan) };

    double phase = 0.0;
    float previousNoise = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) i / rate;
        float sample = 0.0f;

        if (drum == Drum::kick)
        {
            // A falling pitch (110 Hz down to 45 Hz) with a fast click at the front.
            const auto frequency = 45.0 + 65.0 * std::exp (-t * 30.0);
            phase += juce::MathConstants<double>::twoPi * frequency / rate;
            sample = (float) (std::sin (phase) * std::exp (-t * 16.0)) + 0.3f * (float) std::exp (-t * 400.0);
        }
        else if (drum == Drum::snare)
        {
            phase += juce::MathConstants<double>::twoPi * 185.0 / rate;
            const auto noise = random.nextFloat() * 2.0f - 1.0f;
            sample =
                0.45f * (float) (std::sin (phase) * std::exp (-t * 28.0)) + 0.6f * noise * (float) std::exp (-t * 18.0);
        }
        else
        {
            // First difference of white noise: bright, short.
            const auto noise = random.nextFloat() * 2.0f - 1.0f;
            sample = 0.5f * (noise - previousNoise) * (float) std::exp (-t * 60.0);
            previousNoise = noise;
        }

        // The decays reach the floor within the hit; a short fade keeps the cut from clicking.
        if (length - i < fadeLength)
            sample *= (float) (length - i) / (float) fadeLength;

        for (int channel = 0; channel < 2; ++channel)
            buffer.addSample (channel, start + i, sample * channelGain[channel]);
    }
}

std::vector<Hit> pattern()
{
    std::vector<Hit> hits;
    const auto bars = (int) (demoSeconds * beatsPerSecond / 4.0);

    for (int bar = 0; bar < bars; ++bar)
    {
        const auto b = bar * 4.0;
        const auto accent = (bar % 4 == 3) ? 1.0f : 0.8f;

        // Space between the hits leaves stretches of bare floor for a gate to close on.
        hits.push_back ({ b + 0.0, Drum::kick, accent });
        hits.push_back ({ b + 0.5, Drum::hat, 0.35f });
        hits.push_back ({ b + 1.0, Drum::snare, 0.6f });
        hits.push_back ({ b + 1.5, Drum::hat, 0.25f });
        hits.push_back ({ b + 2.0, Drum::kick, 0.75f });
        hits.push_back ({ b + 3.0, Drum::snare, 0.65f });
        hits.push_back ({ b + 3.75, Drum::snare, 0.12f }); // ghost note, for the gate to judge
    }

    return hits;
}
} // namespace

juce::AudioBuffer<float> makeDemoSignal()
{
    const auto numSamples = (int) (demoSeconds * demoSampleRate);
    juce::AudioBuffer<float> hits (2, numSamples);
    hits.clear();

    juce::Random random (0x5eed);

    for (const auto& hit : pattern())
    {
        const auto pan = hit.drum == Drum::hat ? 0.7f : (hit.drum == Drum::snare ? 0.4f : 0.5f);
        addHit (hits, (int) (hit.beat / beatsPerSecond * demoSampleRate), hit.drum, hit.gain, pan, random);
    }

    // Leave headroom: the loudest sample sits at -3 dBFS.
    const auto peak = hits.getMagnitude (0, numSamples);
    if (peak > 0.0f)
        hits.applyGain (juce::Decibels::decibelsToGain (-3.0f) / peak);

    // A broadband floor like the hiss of a quiet recording chain: -72 dBFS RMS (-54 dBu), its
    // peaks near -67 dBFS, so a gate set to -45 dBu or above closes between the hits.
    const auto floorGain = juce::Decibels::decibelsToGain (floorDbfs) * std::sqrt (3.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            hits.addSample (channel, i, floorGain * (random.nextFloat() * 2.0f - 1.0f));

    return hits;
}
} // namespace velmar::render
