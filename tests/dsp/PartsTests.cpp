// The engine's parts on their own, against analytic values: what the pipeline tests cannot see
// from the outside, such as the shape of the knee, the exact edges of the gate's decisions and the
// detectors' time constants.

#include "EngineTestSupport.h"

#include "dsp/Ballistics.h"
#include "dsp/GainComputer.h"
#include "dsp/Gate.h"
#include "dsp/LevelDetector.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace velmar::dsp::test
{
namespace
{
using block::subBlockSize;

// The gain computer's reduction for one level in dBFS, through its vector pass.
float reductionAt (const GainComputer& computer, double levelDbfs)
{
    alignas (16) float level[subBlockSize], reduction[subBlockSize];
    for (auto& v : level)
        v = dbToLinear (levelDbfs) + levelOffset;
    computer.process (kernelsForThisProcessor(), reduction, level);
    return reduction[0];
}

// The gate's level in dB of an offset level, as the per-sample formulation computes it.
float gateLevelDb (float offsetLevel)
{
    const float level = 20.0f * std::log10 (offsetLevel);
    return level <= floorDb ? floorDb : level;
}

TEST (GainComputerPart, SoftKneeMeetsBothLinesWithTheirGradient)
{
    // The knee runs from x = -w/2 (no reduction) to x = +w/2 (slope * x), x the level over the
    // threshold: at both edges the parabola takes the line's value and its gradient.
    constexpr float w = 6.0f;
    constexpr double h = 0.05; // dB either side of an edge for the gradients
    for (const float threshold : { -48.0f, -18.0f, 0.0f })
        for (const float slope : { 0.5f, 0.75f, 1.0f })
        {
            SCOPED_TRACE (::testing::Message() << "threshold " << threshold << " slope " << slope);
            const GainComputer computer (threshold, slope, w);
            const auto at = [&] (double x) { return static_cast<double> (reductionAt (computer, threshold + x)); };

            EXPECT_NEAR (at (-w / 2.0), 0.0, 1e-4);
            EXPECT_NEAR (at (w / 2.0), slope * w / 2.0, 1e-4);
            EXPECT_NEAR (at (0.0), slope * w / 8.0, 1e-4); // the middle of the parabola

            EXPECT_NEAR ((at (-w / 2.0 + h) - at (-w / 2.0)) / h, 0.0, 0.02);
            EXPECT_NEAR ((at (w / 2.0) - at (w / 2.0 - h)) / h, slope, 0.02);
            EXPECT_NEAR ((at (w / 2.0 + h) - at (w / 2.0)) / h, slope, 1e-3);
        }
}

TEST (GainComputerPart, QuietBoundarySkipsOnlyLevelsWithoutReduction)
{
    // A block whose loudest level lies below quietBelow skips the curve, so the curve must give
    // exactly 0 there; and the boundary sits at the knee's lower end, not far below it.
    struct Case
    {
        float threshold, knee;
    };
    for (const Case c : { Case { -18.0f, 0.0f }, Case { -18.0f, 6.0f }, Case { -88.0f, 6.0f }, Case { 2.0f, 0.0f },
                          Case { -135.0f, 6.0f } })
    {
        SCOPED_TRACE (::testing::Message() << "threshold " << c.threshold << " knee " << c.knee);
        const GainComputer computer (c.threshold, 1.0f, c.knee);
        const float boundary = computer.quietBelow();
        ASSERT_GT (boundary, 0.0f);

        alignas (16) float level[subBlockSize], reduction[subBlockSize];
        float v = boundary;
        for (auto& l : level)
            l = v = std::nextafter (v, 0.0f); // the 64 floats just below the boundary
        computer.process (kernelsForThisProcessor(), reduction, level);
        for (const float r : reduction)
            ASSERT_EQ (r, 0.0f);

        const double kneeStartDb = c.threshold - c.knee / 2.0;
        EXPECT_NEAR (linearToDb (boundary), kneeStartDb, 1e-3);
    }

    // A knee starting at the floor of the level scale: no level is quiet enough to skip.
    EXPECT_EQ (GainComputer::quietBelowFor (-139.5f, 0.0f), 0.0f);
}

TEST (LevelDetectorPart, RmsFollowsAStepWithItsFifteenMillisecondTimeConstant)
{
    // A DC step of amplitude a from silence: the mean square is a^2 (1 - e^(-t / 15 ms)), and the
    // level reads it as the peak of a sine of that power, sqrt(2 * mean square).
    constexpr float a = 0.25f;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (::testing::Message() << rate << " Hz");
        const auto constants = BlockConstants::forSampleRate (rate);
        const LevelDetector detector (LevelDetector::Mode::rms, constants.rmsCoeff);

        alignas (16) float key[subBlockSize], level[subBlockSize];
        for (auto& k : key)
            k = a;
        float meanSquare = 0.0f;
        std::vector<float> levels;
        while (levels.size() < static_cast<size_t> (samplesFor (0.3, rate)))
        {
            detector.process (level, key, subBlockSize, meanSquare);
            levels.insert (levels.end(), level, level + subBlockSize);
        }

        for (const double t : { 0.005, 0.015, 0.045 })
        {
            const auto n = samplesFor (t, rate); // samples after the step's first one
            const double expected = std::sqrt (2.0 * a * a * (1.0 - std::exp (-(n + 1) / (0.015 * rate))));
            EXPECT_NEAR (levels[static_cast<size_t> (n)], expected, 1e-5) << t << " s";
        }
        EXPECT_NEAR (levels.back(), std::sqrt (2.0) * a, 1e-5); // settled: DC has the power of a sine 3 dB louder
    }
}

TEST (BallisticsPart, AttackAndReleaseFollowTheirTimeConstants)
{
    // A step of the static reduction to 12 dB and back to 0: one time constant into each, the
    // envelope has covered 1 - 1/e of the way. RMS mode times itself, whatever the knobs say.
    struct Case
    {
        bool peakMode;
        float attackMs, releaseSeconds;
        double rate, attackSeconds, releaseTimeSeconds;
    };
    const Case cases[] = {
        { true, 10.0f, 0.12f, 48000.0, 0.010, 0.12 },  { true, 0.5f, 3.0f, 44100.0, 0.0005, 3.0 },
        { true, 200.0f, 0.05f, 96000.0, 0.2, 0.05 },   { false, 200.0f, 3.0f, 48000.0, 0.002, 0.12 },
        { false, 0.1f, 0.05f, 192000.0, 0.002, 0.12 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << (c.peakMode ? "peak " : "rms ") << c.attackMs << " ms / "
                                           << c.releaseSeconds << " s at " << c.rate);
        ChannelSettings s;
        s.peakMode = c.peakMode;
        setDetectorCoefficients (s, c.attackMs, c.releaseSeconds, c.rate);
        const Ballistics ballistics (s.attackCoeff, s.releaseCoeff);

        constexpr double top = 12.0;
        const int attackSamples = samplesFor (c.attackSeconds, c.rate);
        float envelope = 0.0f;
        for (int i = 0; i < attackSamples; ++i)
            envelope = ballistics.step (envelope, static_cast<float> (top));
        const double attackExpected = top * (1.0 - std::exp (-attackSamples / (c.attackSeconds * c.rate)));
        EXPECT_NEAR (envelope / attackExpected, 1.0, 1e-3);

        const float start = envelope;
        const int releaseSamples = samplesFor (c.releaseTimeSeconds, c.rate);
        for (int i = 0; i < releaseSamples; ++i)
            envelope = ballistics.step (envelope, 0.0f);
        // A coefficient this close to 1 runs a little fast in float over long releases.
        EXPECT_NEAR (envelope / start / std::exp (-releaseSamples / (c.releaseTimeSeconds * c.rate)), 1.0, 0.01);
    }
}

TEST (GatePart, ThresholdsAreTheExactEdgesOfTheLogarithmicDecisions)
{
    // openFrom is the first float whose level is above the threshold, holdFrom the first one in the
    // 2 dB band below it: one float less and the decision is the other one.
    for (const float threshold : { -88.0f, -70.3f, -58.0f, -41.7f, -28.0f, -0.5f })
    {
        SCOPED_TRACE (::testing::Message() << "threshold " << threshold);
        const auto t = Gate::thresholdsFor (threshold);

        EXPECT_GT (gateLevelDb (t.openFrom), threshold);
        EXPECT_LE (gateLevelDb (std::nextafter (t.openFrom, 0.0f)), threshold);
        EXPECT_GE (gateLevelDb (t.holdFrom), threshold - 2.0f);
        EXPECT_LT (gateLevelDb (std::nextafter (t.holdFrom, 0.0f)), threshold - 2.0f);
    }
}

TEST (GatePart, OpensAboveTheThresholdHoldsInTheBandAndClosesBelow)
{
    const auto constants = BlockConstants::forSampleRate (48000.0);
    const auto thresholds = Gate::thresholdsFor (-40.0f);
    const Gate gate (true, thresholds, Gate::closeStepFor (0.05f, 48000.0), constants.gateFollowCoeff,
                     constants.gateOpenCoeff);

    enum class Gain
    {
        rises,
        falls
    };
    struct Case
    {
        const char* name;
        double levelDbfs;
        bool startOpen, endOpen;
        Gain gain;
    };
    const Case cases[] = {
        { "closed, above the threshold: opens", -39.0, false, true, Gain::rises },
        { "open, above the threshold: stays open", -39.0, true, true, Gain::rises },
        { "open, in the band: stays open", -41.0, true, true, Gain::rises },
        { "closed, in the band: stays closed", -41.0, false, false, Gain::falls },
        { "open, below the band: closes", -43.0, true, false, Gain::falls },
        { "closed, below the band: stays closed", -43.0, false, false, Gain::falls },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const float level = dbToLinear (c.levelDbfs);
        GateState s { level, 0.5f, c.startOpen };
        const float gain = gate.step (s, level);
        EXPECT_EQ (s.open, c.endOpen);
        EXPECT_EQ (gain, s.gain);
        if (c.gain == Gain::rises)
            EXPECT_GT (s.gain, 0.5f);
        else
            EXPECT_LT (s.gain, 0.5f);
    }

    // Disabled, it is open at any level, silence included.
    const Gate off (false, thresholds, Gate::closeStepFor (0.05f, 48000.0), constants.gateFollowCoeff,
                    constants.gateOpenCoeff);
    GateState s { 0.0f, 0.5f, false };
    off.step (s, 0.0f);
    EXPECT_TRUE (s.open);
    EXPECT_GT (s.gain, 0.5f);
}

TEST (GatePart, DecidingPerSubBlockGivesTheGainsOfSampleBySampleSteps)
{
    // A sub-block's gains come from fast paths (open at rest, shut, on the closing ramp) or from
    // steps one by one; whichever serves, gains and state must be those of the steps.
    const auto constants = BlockConstants::forSampleRate (48000.0);
    const Gate gate (true, Gate::thresholdsFor (-40.0f), Gate::closeStepFor (0.02f, 48000.0), constants.gateFollowCoeff,
                     constants.gateOpenCoeff);
    const float loud = dbToLinear (-30.0), band = dbToLinear (-41.0), quiet = dbToLinear (-60.0);

    struct Case
    {
        const char* name;
        GateState start;
        std::vector<float> levels; // the follower, sample by sample
    };
    const GateState open {}, resting { 0.0f, 1.0f - 1e-7f, true }, shut { 0.0f, 0.0f, false },
        closing { 0.0f, 0.5f, false };
    GateState nearTheEnd { 0.0f, dbToLinear (-79.0), false };
    nearTheEnd.rampDb = -79.0;
    nearTheEnd.ramping = true;
    const Case cases[] = {
        { "open at rest, loud", open, std::vector<float> (64, loud) },
        { "open a few ulps below 1, in the band", resting, std::vector<float> (64, band) },
        { "open, falling below the band", open,
          concat ({ std::vector<float> (10, band), std::vector<float> (54, quiet) }) },
        { "shut, quiet", shut, std::vector<float> (64, quiet) },
        { "shut, reopening", shut, concat ({ std::vector<float> (20, band), std::vector<float> (44, loud) }) },
        { "starting a ramp", closing, std::vector<float> (64, quiet) },
        { "ramp reaching its end", nearTheEnd, std::vector<float> (64, quiet) },
        { "ramp, reopening", nearTheEnd, concat ({ std::vector<float> (5, quiet), std::vector<float> (59, loud) }) },
        { "a short group", closing, std::vector<float> (7, quiet) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int n = static_cast<int> (c.levels.size());
        GateState oneByOne = c.start, perBlock = c.start;
        std::vector<float> expected (c.levels.size()), gains (c.levels.size());
        for (int i = 0; i < n; ++i)
            expected[static_cast<size_t> (i)] = gate.gainAt (oneByOne, c.levels[static_cast<size_t> (i)]);
        gate.gains (kernelsForThisProcessor(), perBlock, c.levels.data(), gains.data(), n);

        EXPECT_EQ (gains, expected);
        EXPECT_EQ (perBlock.gain, oneByOne.gain);
        EXPECT_EQ (perBlock.open, oneByOne.open);
        EXPECT_EQ (perBlock.ramping, oneByOne.ramping);
        if (oneByOne.ramping && oneByOne.gain > 0.0f)
            EXPECT_EQ (perBlock.rampDb, oneByOne.rampDb);
    }
}

TEST (GatePart, OpeningAndFollowerMoveWithTheirTimeConstants)
{
    // The gain opens from 0 with 0.5 ms and the follower falls with 10 ms: after one time constant,
    // 1 - 1/e of the way to 1 and 1/e of the level.
    for (const double rate : { 44100.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (::testing::Message() << rate << " Hz");
        const auto constants = BlockConstants::forSampleRate (rate);
        const Gate gate (true, Gate::thresholdsFor (-60.0f), Gate::closeStepFor (0.05f, rate),
                         constants.gateFollowCoeff, constants.gateOpenCoeff);

        GateState s { 0.0f, 0.0f, false };
        const int opening = samplesFor (0.0005, rate);
        for (int i = 0; i < opening; ++i)
            gate.step (s, 0.1f);
        EXPECT_NEAR (s.gain, 1.0 - std::exp (-opening / (0.0005 * rate)), 1e-5);

        s = { 0.1f, 1.0f, true };
        const int falling = samplesFor (0.010, rate);
        for (int i = 0; i < falling; ++i)
            gate.step (s, 0.0f);
        EXPECT_NEAR (s.level / 0.1, std::exp (-falling / (0.010 * rate)), 1e-5);
    }
}
} // namespace
} // namespace velmar::dsp::test
