#include "engine/LatheEngine.h"

#include "dsp/LevelConversion.h"
#include "tests/support/AllocationCounter.h"
#include "tests/engine/LatheEngineFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <fstream>

using namespace latheengine;

namespace
{
    constexpr double pi = 3.141592653589793;

    /** Largest |H(f) e^{j w delay} - 1| from 0 to maxHz for an impulse response h at rate. */
    double deviationFromDelay (const std::vector<double>& h, double delay, double rate, double maxHz = 18000.0)
    {
        double worst = 0.0;

        for (double f = 0.0; f <= maxHz; f += 50.0)
        {
            const double w = 2.0 * pi * f / rate;
            std::complex<double> sum;

            for (size_t k = 0; k < h.size(); ++k)
                if (h[k] != 0.0)
                    sum += h[k] * std::polar (1.0, -w * ((double) k - delay));

            worst = std::max (worst, std::abs (sum - 1.0));
        }

        return worst;
    }

    std::string qualityName (int quality)
    {
        static const char* const names[] { "Eco", "Precise", "Insane" };
        return quality >= 0 && quality < 3 ? names[quality] : "Quality" + std::to_string (quality);
    }

    Signal impulses (size_t n, size_t at)
    {
        Signal s { std::vector<double> (n, 0.0), std::vector<double> (n, 0.0) };
        s.left[at] = 1.0;
        s.right[at] = -0.5;
        return s;
    }

    Signal stereoSine (double hz, double rate, size_t n, double amplitude)
    {
        Signal s { std::vector<double> (n), std::vector<double> (n) };
        for (size_t i = 0; i < n; ++i)
        {
            s.left[i] = amplitude * std::sin (2.0 * pi * hz * (double) i / rate);
            s.right[i] = 0.5 * amplitude * std::sin (2.0 * pi * hz * (double) i / rate + 1.0);
        }
        return s;
    }

    double residualDb (const Signal& in, const Signal& out, size_t delay, size_t from)
    {
        double error = 0.0, power = 0.0;
        for (size_t i = from; i < out.size(); ++i)
        {
            const double l = in.left[i - delay], r = in.right[i - delay];
            error += std::pow (out.left[i] - l, 2.0) + std::pow (out.right[i] - r, 2.0);
            power += l * l + r * r;
        }
        return 10.0 * std::log10 (error / power + 1e-300);
    }
}

//==================================================================================================
struct OversamplingCase
{
    int quality;
    double rate;
    int factor;
    int pair;
};

void PrintTo (const OversamplingCase& c, std::ostream* os)
{
    *os << qualityName (c.quality) << " at " << (int) c.rate << " Hz";
}

class LatheEngineOversamplingTest : public ::testing::TestWithParam<OversamplingCase> {};

TEST_P (LatheEngineOversamplingTest, QualityAndRateChooseFactorPairAndAnExactLatency)
{
    const auto c = GetParam();
    LatheEngine engine;
    engine.setQuality (c.quality);
    engine.prepare (c.rate, 1);

    EXPECT_EQ (engine.getOversamplingFactor(), c.factor);
    const auto os = engine.getGrooveSimulatorLatency() + engine.getLimiterLatency();

    if (c.factor > 1)
    {
        EXPECT_EQ (engine.getChosenPair(), c.pair);
        const auto taps = engine.getPairTaps (c.pair);
        const auto a = engine.getAlignmentDelay();
        EXPECT_LT (a, (std::uint32_t) c.factor);
        EXPECT_EQ ((taps / 2 + taps / 2 + a + os) % (std::uint32_t) c.factor, 0u);
        EXPECT_EQ (engine.getLatencySamples(), (taps / 2 + taps / 2 + a + os) / (std::uint32_t) c.factor + engine.getBaseLatency());
    }
    else
    {
        EXPECT_EQ (engine.getLatencySamples(), engine.getBaseLatency() + os);
    }
}

INSTANTIATE_TEST_SUITE_P (Bounds, LatheEngineOversamplingTest,
                          ::testing::Values (OversamplingCase { 0, 44100.0, 2, 1 }, OversamplingCase { 0, 48000.0, 2, 1 },
                                             OversamplingCase { 0, 48001.0, 1, 0 }, OversamplingCase { 1, 44100.0, 4, 2 },
                                             OversamplingCase { 1, 88199.0, 4, 2 }, OversamplingCase { 1, 88200.0, 2, 3 },
                                             OversamplingCase { 1, 176399.0, 2, 3 }, OversamplingCase { 1, 176400.0, 1, 0 },
                                             OversamplingCase { 2, 44100.0, 8, 4 }, OversamplingCase { 2, 88200.0, 4, 5 },
                                             OversamplingCase { 2, 176399.0, 4, 5 }, OversamplingCase { 2, 176400.0, 2, 6 },
                                             OversamplingCase { 2, 352799.0, 2, 6 }, OversamplingCase { 2, 352800.0, 1, 0 }),
                          testsupport::NameFromPrintTo());

TEST (LatheEngineTest, UnknownQualityKeepsTheFactorAndPair)
{
    LatheEngine engine;
    engine.setQuality (2);
    engine.prepare (44100.0, 1);
    engine.setQuality (7);
    engine.prepare (96000.0, 1);
    EXPECT_EQ (engine.getOversamplingFactor(), 8);
    EXPECT_EQ (engine.getChosenPair(), 4);
}

TEST (LatheEngineTest, ThePreviewFillStaysWithinItsLookAheadAfterEveryPrepare)
{
    // The refresh thread applies a Quality, rate or disc speed change with a prepare and no reset, while
    // the host plays: the look-ahead gets the new rate's length, and the frames it already holds must be
    // counted against that length, never the old one (Insane to Precise halves it: a fill of 200 %).
    struct Step
    {
        int quality;
        double rate, rpm;
    };
    struct Row
    {
        const char* name;
        std::vector<Step> steps; // the first starts the engine, each later one prepares it again
    };
    constexpr double rpm33 = 33.333333333333336;
    const Row rows[] {
        { "Quality Insane, Precise, Insane, Eco", { { 2, 48000.0, rpm33 }, { 1, 48000.0, rpm33 }, { 2, 48000.0, rpm33 }, { 0, 48000.0, rpm33 } } },
        // Eco keeps these quick: 96 kHz runs without oversampling, 44.1 kHz at 88.2 kHz.
        { "rate 96 kHz, 44.1 kHz, 96 kHz", { { 0, 96000.0, rpm33 }, { 0, 44100.0, rpm33 }, { 0, 96000.0, rpm33 } } },
        { "disc speed 33, 45, 33 rpm", { { 0, 48000.0, rpm33 }, { 0, 48000.0, 45.0 }, { 0, 48000.0, rpm33 } } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Following the host's timeline, where a disc speed change keeps the fill (free running, it restarts).
        auto switches = Switches::allOn();
        switches.pickupType = 3;
        switches.hostTimeline = true;
        LatheEngine engine;
        std::int64_t position = 0;
        for (size_t s = 0; s < row.steps.size(); ++s)
        {
            const auto& step = row.steps[s];
            if (s == 0)
            {
                start (engine, step.quality, step.rate, switches, 1, step.rpm);
            }
            else
            {
                const auto& before = row.steps[s - 1];
                engine.setQuality (step.quality);
                if (step.quality != before.quality || step.rate != before.rate)
                    engine.prepare (step.rate, 1);
                if (step.rpm != before.rpm)
                    setDisc (engine, step.rpm, 0.5);
            }
            const auto& groove = engine.getGrooveSimulator();
            const auto after = groove.getPreviewFill();
            EXPECT_GE (after, 0.0) << "step " << s;
            EXPECT_LE (after, 1.0) << "step " << s;

            // Played until the look-ahead is full, as it is when the next change comes.
            const auto in = stereoSine (440.0, step.rate, (size_t) (0.6 * 60.0 / step.rpm * step.rate), 0.1);
            run (engine, in, 32, position);
            position += (std::int64_t) in.size();
            EXPECT_DOUBLE_EQ (groove.getPreviewFill(), 1.0) << "step " << s;
        }
    }
}

TEST (LatheEngineTest, FiguresAt44100)
{
    LatheEngine engine;
    start (engine, 1, 44100.0, Switches {});

    EXPECT_TRUE (engine.getSafetyTapCount() == 91 || engine.getSafetyTapCount() == 90);
    EXPECT_EQ (engine.getSafetyTapCount() / 2, 45);
    EXPECT_EQ (engine.getInputFade().getLength(), 22u);
    EXPECT_EQ (engine.getOutputPeakWindow(), 6615);
    EXPECT_EQ (engine.getBaseProcessorRamp().getLength(), 2205u);
    EXPECT_EQ (engine.getOversampledProcessorRamp().getLength(), 8820u);
    EXPECT_EQ (engine.getMonitorGainRamp().getLength(), 132300u);
    EXPECT_EQ (engine.getBypassRamp().getLength(), 2205u);
}

//==================================================================================================
struct NullCase
{
    int quality;
    double rate;
    /** 0, or the short-filter exception: the passband droop (dB, worst up to 18 kHz) of the short 23-tap
        resampler pair that Insane uses at 176.4 and 192 kHz, figured from that filter's own specification
        (23-tap windowed sinc, 7-term Blackman-Harris window, cut-off at half the base rate, interpolator and
        decimator in series) rather than from the engine's design code. Every other case is a pure delay to
        -120 dB. */
    double shortFilterDroopDb = 0.0;
};

void PrintTo (const NullCase& c, std::ostream* os)
{
    *os << qualityName (c.quality) << " at " << (int) c.rate << " Hz" << (c.shortFilterDroopDb != 0.0 ? ", short-filter exception" : "");
}

class LatheEngineNullTest : public ::testing::TestWithParam<NullCase> {};

TEST_P (LatheEngineNullTest, SwitchedOffChainAndBypassAreTheInputDelayedByTheReportedLatency)
{
    const auto c = GetParam();
    LatheEngine engine;

    // The product prepares again on every Quality or rate change; latencies must not carry over.
    start (engine, (c.quality + 1) % 3, c.rate == 48000.0 ? 96000.0 : 48000.0, Switches::allOn());

    Switches processorOnly;
    processorOnly.processor = true;
    processorOnly.limiterDelta = true; // no limiter is on, so the delta leaves the signal alone

    Switches bypassed = Switches::allOn();
    bypassed.bypass = true;

    Switches latheInput;
    latheInput.lathe = true;

    struct Variant
    {
        const char* name;
        Switches switches;
        bool exact;
    };

    const Variant variants[] { { "every stage off", Switches {}, false },
                               { "processor on, its stages off, limiter delta", processorOnly, false },
                               { "lathe on, monitoring its input", latheInput, false },
                               { "every stage on, bypassed", bypassed, true } };

    std::uint32_t reportedLatency = 0;

    for (const auto& v : variants)
    {
        SCOPED_TRACE (v.name);
        start (engine, c.quality, c.rate, v.switches);
        const auto latency = engine.getLatencySamples();

        if (reportedLatency == 0)
            reportedLatency = latency;
        EXPECT_EQ (latency, reportedLatency);

        const size_t at = 128; // after the input fade
        const auto in = impulses (at + latency + 400, at);
        const auto out = run (engine, in);

        if (v.exact)
        {
            for (size_t i = 0; i < out.size(); ++i)
            {
                ASSERT_EQ (out.left[i], i == at + latency ? 1.0 : 0.0) << i;
                ASSERT_EQ (out.right[i], i == at + latency ? -0.5 : 0.0) << i;
            }
            continue;
        }

        std::vector<double> left (out.left.begin() + (long) at, out.left.end());
        std::vector<double> right (out.right.begin() + (long) at, out.right.end());
        for (auto& x : right)
            x *= -2.0;

        for (const auto* lane : { &left, &right })
        {
            const auto deviation = deviationFromDelay (*lane, (double) latency, c.rate);
            if (c.shortFilterDroopDb != 0.0)
                EXPECT_NEAR (gainToDecibels (deviation), c.shortFilterDroopDb, 0.01); // that filter, no worse and no other
            else
                EXPECT_LT (deviation, 1e-6);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (QualitiesAndRates, LatheEngineNullTest,
                          ::testing::Values (NullCase { 0, 44100.0 }, NullCase { 0, 48000.0 }, NullCase { 0, 88200.0 },
                                             NullCase { 0, 96000.0 }, NullCase { 0, 176400.0 }, NullCase { 0, 192000.0 },
                                             NullCase { 1, 44100.0 }, NullCase { 1, 48000.0 }, NullCase { 1, 88200.0 },
                                             NullCase { 1, 96000.0 }, NullCase { 1, 176400.0 }, NullCase { 1, 192000.0 },
                                             NullCase { 2, 44100.0 }, NullCase { 2, 48000.0 }, NullCase { 2, 88200.0 },
                                             NullCase { 2, 96000.0 }, NullCase { 2, 176400.0, -56.435 }, NullCase { 2, 192000.0, -58.827 }),
                          testsupport::NameFromPrintTo());

TEST (LatheEngineTest, ResetFadesTheInputInOverHalfAMillisecond)
{
    // Eco at 96 kHz runs without oversampling, so the fade reaches the output unsmeared.
    LatheEngine engine;
    start (engine, 0, 96000.0, Switches {});
    ASSERT_EQ (engine.getOversamplingFactor(), 1);
    const auto fade = engine.getInputFade().getLength();
    ASSERT_EQ (fade, 48u);

    const auto latency = engine.getLatencySamples();
    Signal dc { std::vector<double> (latency + 200, 1.0), std::vector<double> (latency + 200, -1.0) };
    const auto out = run (engine, dc, 7);

    for (size_t k = 0; k < 100; ++k)
    {
        const double expected = k < fade ? (double) k / (double) fade : 1.0;
        EXPECT_NEAR (out.left[latency + k], expected, 1e-12) << k;
        EXPECT_NEAR (out.right[latency + k], -expected, 1e-12) << k;
    }
}

//==================================================================================================
TEST (LatheEngineTest, EverySwitchableStageStaysAlignedWithItsDryPath)
{
    // A quiet 1 kHz tone passes every linear-phase stage and the limiters (far below their limits)
    // nearly unchanged; a stage one sample off its dry path would leave a residual near -17 dB.
    const double rate = 44100.0;
    const auto in = stereoSine (1000.0, rate, 24000, 0.1);

    auto only = [] (auto set)
    {
        Switches s;
        s.processor = true;
        set (s);
        return s;
    };

    struct Row
    {
        const char* name;
        Switches switches;
        double maxResidualDb;
    };

    Switches noHighPass = Switches::allOn();
    noHighPass.highPass = false;

    Switches safetyOnly;
    safetyOnly.safety = true;

    const Row rows[] {
        { "safety low-pass", safetyOnly, -60.0 },
        { "elliptical filter", only ([] (Switches& s) { s.elliptical = true; }), -60.0 },
        { "velocity low-pass", only ([] (Switches& s) { s.lowPass = true; }), -60.0 },
        { "groove limiters", only ([] (Switches& s) { s.excursion = s.width = true; }), -60.0 },
        // The two-band split of the velocity limiter alone leaves about -39 dB at 4x.
        { "velocity limiter", only ([] (Switches& s) { s.velocity = true; }), -36.0 },
        { "every stage but the recursive high-pass", noHighPass, -36.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        LatheEngine engine;
        start (engine, 1, rate, row.switches);
        const auto latency = engine.getLatencySamples();
        const auto out = run (engine, in);
        EXPECT_LT (residualDb (in, out, latency, latency + 8000), row.maxResidualDb);
    }
}

TEST (LatheEngineTest, SwitchingAStageWhilePlayingKeepsTheToneContinuous)
{
    const double rate = 44100.0;
    const auto in = stereoSine (1000.0, rate, 32 * 938, 0.1);

    LatheEngine engine;
    start (engine, 1, rate, Switches {});
    const auto latency = engine.getLatencySamples();
    Switches on = Switches::allOn();
    on.highPass = false; // recursive: its phase at 1 kHz is no alignment fault

    Signal out { std::vector<double> (in.size()), std::vector<double> (in.size()) };
    for (size_t pos = 0; pos < in.size(); pos += 32)
    {
        // Every stage switched on and off again while the tone plays.
        if (pos == 8000)
            apply (engine, on);
        if (pos == 20000)
            apply (engine, Switches {});

        runBlock (engine, in, out, pos, 32, (std::int64_t) pos);
    }

    // No dropout, no stale audio: every output sample stays close to the delayed tone.
    double worst = 0.0;
    for (size_t i = latency + 100; i < out.size(); ++i)
        worst = std::max ({ worst, std::abs (out.left[i] - in.left[i - latency]), std::abs (out.right[i] - in.right[i - latency]) });
    EXPECT_LT (worst, 0.003);
    EXPECT_LT (residualDb (in, out, latency, latency + 100), -36.0);
}

//==================================================================================================
TEST (LatheEngineTest, ProcessingAndValueChangesAllocateNothing)
{
    LatheEngine engine;
    start (engine, 2, 44100.0, Switches::allOn());
    const double rate = engine.getSampleRate();
    const auto in = stereoSine (440.0, rate, 8192, 0.9);

    size_t allocations = 0;
    {
        ScopedAllocationCount counter;
        std::int64_t position = 0;

        for (size_t pos = 0, b = 0; pos + 32 <= in.size(); pos += 32, ++b)
        {
            switch (b % 16)
            {
                case 1: engine.setHighPass (true, (20.0 + (double) (b % 7)) / rate, (int) (b % 5)); break;
                case 2: engine.setEllipticalFilter (b % 3 != 0, (60.0 + (double) b) / rate, (int) (b % 5)); break;
                case 3: engine.setVelocityLowPass (true, (12000.0 + (double) b) / rate, (int) (b % 6)); break;
                case 4: engine.setExcursionLimit (b % 2 == 0, 30e-6); engine.setExcursionTimes (1.0, 80.0); break;
                case 5: engine.setWidthLimit (true, 20e-6); engine.setWidthTimes (0.5, 30.0); break;
                case 6: engine.setVelocityLimit (true, 0.2); engine.setVelocityTimes (0.2, 20.0); break;
                case 7: engine.setCalibration (1.5, 0.8, 0.5, 0.07, { 1.0, 0.9 }); break;
                case 8: engine.setBypass (b % 3 == 0); engine.setLimiterDelta (b % 5 == 0); break;
                case 9: engine.setLatheActive (b % 2 == 0); engine.setMonitorGainCompensation (b % 3 != 0); break;
                case 10: engine.setProcessorActive (b % 4 != 0); engine.setSafetyFilterActive (b % 2 == 0); break;
                case 11: engine.setHighPassDynamic (b % 2 == 0); engine.setEllipticalFilterDynamic (b % 3 == 0); break;
                case 12: engine.setVelocityLowPassDynamic (b % 2 == 0); engine.updateDelays(); break;
                default: break;
            }

            StereoBlock block;
            block.count = 32;
            for (int i = 0; i < 32; ++i)
                block.frames[i] = { in.left[pos + (size_t) i], in.right[pos + (size_t) i] };
            engine.processBlock (block, position, true, false);
            position += 32;
            (void) engine.getOutputPeak();
            (void) engine.getExcursionLimiterMeters();
        }

        allocations = counter.get();
    }

    EXPECT_EQ (allocations, 0u);
}


TEST (LatheEngineTest, SeeksSideSwitchesAndFilterKnobMovesAllocateNothing)
{
    // What the audio thread meets while a host plays: jumps (seeks), the play head crossing to another
    // side, a stop and restart, and the elliptical and low-pass knobs turning (designs on the designer's
    // thread, taken in by the blocks; offline blocks wait for them, so some are surely taken in here).
    LatheEngine engine;
    engine.setQuality (1);
    engine.prepare (48000.0, 1);
    engine.setSideCount (2);
    setDisc (engine, 33.333333333333336, 0.5);
    auto switches = Switches::allOn();
    switches.pickupType = 3;
    switches.hostTimeline = true;
    apply (engine, switches);
    engine.reset();
    const double rate = engine.getSampleRate();
    const auto in = stereoSine (440.0, rate, 16384, 0.5);

    size_t allocations = 0;
    {
        ScopedAllocationCount counter;
        std::int64_t position = 0;
        auto& groove = engine.getGrooveSimulator();

        for (size_t pos = 0, b = 0; pos + 32 <= in.size(); pos += 32, ++b)
        {
            bool playing = true;
            switch (b % 40)
            {
                case 3: position += (std::int64_t) (17.0 * rate); break;
                case 11: groove.activeSide = 1 - groove.activeSide; break;
                case 19: engine.setEllipticalFilter (true, (60.0 + (double) b) / rate, (int) (b % 5)); break;
                case 23: engine.setVelocityLowPass (true, (12000.0 + (double) b) / rate, (int) (b % 6)); break;
                case 29: case 30: playing = false; break;
                default: break;
            }

            StereoBlock block;
            block.count = 32;
            for (int i = 0; i < 32; ++i)
                block.frames[i] = { in.left[pos + (size_t) i], in.right[pos + (size_t) i] };
            engine.processBlock (block, position, playing, b % 40 == 24);
            if (playing)
                position += 32;
        }

        allocations = counter.get();
    }

    EXPECT_EQ (allocations, 0u);
}

//==================================================================================================
TEST (LatheEngineTest, OutputPeakHoldsTheLargestOfItsWindow)
{
    LatheEngine engine;
    start (engine, 0, 96000.0, Switches {});
    const auto window = (size_t) engine.getOutputPeakWindow();
    const auto latency = engine.getLatencySamples();

    Signal in { std::vector<double> (latency + 2 * window, 0.0), std::vector<double> (latency + 2 * window, 0.0) };
    in.left[100] = 0.75;
    in.right[101] = -0.5;
    run (engine, Signal { std::vector<double> (in.left.begin(), in.left.begin() + (long) (latency + 200)),
                          std::vector<double> (in.right.begin(), in.right.begin() + (long) (latency + 200)) });

    EXPECT_DOUBLE_EQ (engine.getOutputPeak().first, 0.75);
    EXPECT_DOUBLE_EQ (engine.getOutputPeak().second, 0.5);

    // Two windows of silence later the peak has gone.
    run (engine, Signal { std::vector<double> (2 * window + 2, 0.0), std::vector<double> (2 * window + 2, 0.0) });
    EXPECT_EQ (engine.getOutputPeak().first, 0.0);
}

TEST (LatheEngineTest, SwitchingAStageOnAgainCrossfadesIntoTheCurrentSignal)
{
    // A stage that was on, then fully off for a while, must not bring back what it held from before.
    const double rate = 44100.0;
    const auto in = stereoSine (1000.0, rate, 32 * 1000, 0.1);

    struct Row
    {
        const char* name;
        void (*set) (Switches&);
    };

    const Row rows[] { { "groove limiters", [] (Switches& s) { s.excursion = s.width = true; } },
                       { "velocity limiter", [] (Switches& s) { s.velocity = true; } },
                       { "elliptical filter and velocity low-pass", [] (Switches& s) { s.elliptical = s.lowPass = true; } } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Switches off;
        off.processor = true;
        Switches on = off;
        row.set (on);

        LatheEngine engine;
        start (engine, 1, rate, off);
        const auto latency = engine.getLatencySamples();
        Signal out { std::vector<double> (in.size()), std::vector<double> (in.size()) };

        for (size_t pos = 0; pos < in.size(); pos += 32)
        {
            if (pos == 3200 || pos == 22400)
                apply (engine, on);
            if (pos == 9600)
                apply (engine, off);

            runBlock (engine, in, out, pos, 32, (std::int64_t) pos);
        }

        double worst = 0.0;
        for (size_t i = latency + 100; i < out.size(); ++i)
            worst = std::max (worst, std::abs (out.left[i] - in.left[i - latency]));
        EXPECT_LT (worst, 0.003);
    }
}

TEST (LatheEngineTest, SettingsMadeBeforeTheFirstBlockPlayFromTheStartAndLaterChangesStillRamp)
{
    // The product prepares and resets the engine, then hands over its parameters. That must sound as if
    // the settings had been there all along: the same output as an engine that has run with them and
    // was reset.
    const double rate = 44100.0;
    const auto in = stereoSine (1000.0, rate, 32 * 400, 0.05);
    Switches s = Switches::allOn();
    s.safety = true;
    s.pickupType = 3;
    const double lookahead = 1.0 / 16.0; // the pickup plays the groove this late

    // Every noise generator draws its own sequence in a process, so two engines only match without noise.
    LatheEngine applied;
    applied.setNoiseSettings (false, 0.0);
    start (applied, 0, rate, s, 1, 33.333333333333336, lookahead);
    run (applied, stereoSine (300.0, rate, 32 * 100, 0.5));
    applied.reset();

    LatheEngine product;
    product.setNoiseSettings (false, 0.0);
    product.setQuality (0);
    product.prepare (rate, 1);
    setDisc (product, 33.333333333333336, lookahead);
    product.reset();
    apply (product, s);

    const auto expected = run (applied, in);
    const auto out = run (product, in);
    ASSERT_GT (testsupport::rms (expected.left, expected.size() - 2000), 1e-3) << "the tone reaches the compared output";
    EXPECT_EQ (testsupport::maxAbsDifference (out.left, expected.left), 0.0);
    EXPECT_EQ (testsupport::maxAbsDifference (out.right, expected.right), 0.0);

    // Once audio runs, a switch crossfades over its whole length again.
    product.setMonitorGainCompensation (false);
    product.setProcessorActive (false);
    run (product, Signal { std::vector<double> (32), std::vector<double> (32) });
    const auto f = (std::uint32_t) product.getOversamplingFactor();
    EXPECT_EQ (product.getMonitorGainRamp().getPosition(), product.getMonitorGainRamp().getLength() - 32 * f);
    EXPECT_EQ (product.getBaseProcessorRamp().getPosition(), product.getBaseProcessorRamp().getLength() - 32);
    EXPECT_EQ (product.getOversampledProcessorRamp().getPosition(), product.getOversampledProcessorRamp().getLength() - 32 * f);
}

TEST (LatheEngineTest, APreparedEnginesMemoryIsMappedBeforeItPlays)
{
    // The engine's rings and windows start empty, and the audio thread writes them: each page it wrote first
    // would be a page fault, which now and then sleeps. The more than 50 MB a new engine takes at the highest
    // rates are in memory once it is prepared (audio memory maps its regions ahead of use, so what is mapped says
    // nothing of what is in memory).
    const auto resident = [] {
        std::ifstream statm ("/proc/self/statm");
        std::int64_t mapped = 0, pages = 0;
        statm >> mapped >> pages;
        return pages * (std::int64_t) sysconf (_SC_PAGESIZE);
    };
    LatheEngine engine;
    engine.setQuality (LatheEngine::qualityInsane);
    engine.setSpeed (100.0 / 6.0, 1.0); // the longest look-ahead: a revolution at 16 2/3 rpm
    const auto before = resident();
    engine.prepare (96000.0, 1);
    EXPECT_GT (resident() - before, 50'000'000);
}
