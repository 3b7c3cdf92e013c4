/*
 * Provides the shared test machinery. variedSignal builds a reproducible mixed signal from random
 * segments. run drives an engine over a Session in chunks, building one BlockIO per chunk. It
 * returns an Outcome holding the processed audio, the state carried from chunk to chunk, grMax
 * and, optionally, one trace entry per sample. rampOver turns a per-sample slice into a constant
 * ramp when every value in it is equal.
 */
#include "EngineTestSupport.h"

#include <algorithm>

namespace velmar::dsp::test
{
std::vector<float> variedSignal (int n, double sampleRate, std::uint32_t seed)
{
    // A fixed seed gives the same sequence of segments on the same standard library.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    std::normal_distribution<double> gauss (0.0, 1.0);

    std::vector<float> v;
    v.reserve (static_cast<size_t> (n));
    while (static_cast<int> (v.size()) < n)
    {
        // Segments last 5 to 305 ms, e.g. 240 to 14640 samples at 48 kHz; the floor of 1 guards
        // very low rates.
        const int length = std::max (1, static_cast<int> (sampleRate * (0.005 + 0.3 * unit (rng))));
        const double levelDb = -90.0 + 96.0 * unit (rng); // up to +6 dBFS
        const double amplitude = std::pow (10.0, levelDb / 20.0);
        // unit stays below 1, so kind runs 0 to 5, and 5 takes the square wave in the default
        // branch.
        const int kind = static_cast<int> (unit (rng) * 6.0);
        // Log-uniform from 30 Hz to 30 × 600 = 18 kHz.
        const double hz = 30.0 * std::pow (600.0, unit (rng));
        const double phase = 2.0 * pi * unit (rng);

        // The last segment is cut short, so the result has exactly n samples.
        for (int i = 0; i < length && static_cast<int> (v.size()) < n; ++i)
        {
            // t restarts at 0 in every segment, so each hit decays and each sweep starts afresh.
            const double t = i / sampleRate;
            double s = 0.0;
            switch (kind)
            {
                case 0: s = amplitude * std::sin (2.0 * pi * hz * t + phase); break; // tone
                case 1: s = amplitude * 0.3 * gauss (rng); break; // noise burst
                case 2: s = amplitude * std::exp (-t / 0.03) * std::sin (2.0 * pi * hz * t); break; // decaying hit
                case 3: s = 0.0; break; // silence
                case 4: s = amplitude * std::sin (2.0 * pi * hz * t * (1.0 + 20.0 * t) + phase); break; // sweep
                default: s = amplitude * (std::sin (2.0 * pi * hz * t) > 0.0 ? 1.0 : -1.0); break; // square
            }
            v.push_back (static_cast<float> (s));
        }
    }
    return v;
}

Ramp rampOver (const std::vector<float>& values, int start, int count)
{
    const auto first = values.begin() + start;
    // Requires count ≥ 1 and start + count within values, since *first is read.
    const bool steady = std::all_of (first, first + count, [&] (float v) { return v == *first; });
    return steady ? Ramp::constant (*first) : Ramp::of (values.data() + start);
}

Outcome run (const Engine& engine, const Session& session, int chunkSize, bool withTrace)
{
    const int numChannels = session.numChannels;
    // The length comes from main[0]; the other per-sample vectors are indexed over the same n.
    const int n = static_cast<int> (session.main[0].size());
    const auto constants = BlockConstants::forSampleRate (session.sampleRate);

    Outcome out;
    for (int c = 0; c < numChannels; ++c)
        out.main[c] = session.main[c];
    out.state[0] = session.initial[0];
    out.state[1] = session.initial[1];

    // An empty vector stands for 1.0 at every sample, e.g. no power ramp means full power
    // throughout.
    const auto rampOrOnes = [n] (const std::vector<float>& v) {
        return v.empty() ? std::vector<float> (static_cast<size_t> (n), 1.0f) : v;
    };
    const std::vector<float> power = rampOrOnes (session.power);
    const std::vector<float> mix[2] = { rampOrOnes (session.mix[0]), rampOrOnes (session.mix[1]) };
    const std::vector<float> makeUp[2] = { rampOrOnes (session.makeUp[0]), rampOrOnes (session.makeUp[1]) };
    // With no keyLast, both key pointers read keyFirst.
    const std::vector<float>& keyLast = session.keyLast.empty() ? session.keyFirst : session.keyLast;

    // The trace records once per call, so one sample per call gives one entry per sample.
    if (withTrace)
        chunkSize = 1;

    for (int start = 0; start < n; start += chunkSize)
    {
        // The last chunk takes the remainder: n = 1000 with 256 gives 256, 256, 256, 232.
        const int count = std::min (chunkSize, n - start);
        BlockIO io;
        io.numChannels = numChannels;
        io.numSamples = count;
        io.keys = session.keys;
        io.linked = session.linked;
        io.power = rampOver (power, start, count);
        if (session.keys == KeySource::external)
        {
            io.keyFirst = session.keyFirst.data() + start;
            io.keyLast = keyLast.data() + start;
        }
        for (int c = 0; c < numChannels; ++c)
        {
            // The engine works in place on out.main, which starts as a copy of the session's
            // input.
            io.main[c] = out.main[c].data() + start;
            io.compMix[c] = rampOver (mix[c], start, count);
            io.outputGain[c] = rampOver (makeUp[c], start, count);
        }

        // out.state and out.grMax carry over from chunk to chunk, so chunked and whole-run results
        // can be compared.
        engine.process (out.state, session.settings, constants, io, out.grMax);

        if (withTrace)
            for (int c = 0; c < numChannels; ++c)
            {
                out.trace.envelope[c].push_back (out.state[c].grEnvelopeDb);
                out.trace.gateGain[c].push_back (out.state[c].gate.gain);
                out.trace.gateOpen[c].push_back (out.state[c].gate.open ? 1 : 0);
            }
    }
    return out;
}
} // namespace velmar::dsp::test
