// Cost of the preprocessor redesigns that parameter changes trigger on the audio thread, and the
// real-time factor of the limiter stages. A redesign is reported as the fraction of one 32-frame block
// period it takes ("blockFraction"); a value near or above 1 would make that block late.

#include "engine/limiters/GrooveLimiterStage.h"
#include "engine/limiters/VelocityLimiter.h"
#include "engine/preprocessor/EllipticalFilter.h"
#include "engine/preprocessor/ExcursionHighPass.h"
#include "engine/preprocessor/VelocityLowPass.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
    // The counter is value times iterations over CPU time, then inverted, so it comes out as
    // seconds per iteration over 32 / rate. At 44100 Hz the period is about 726 µs, so a redesign
    // of 73 µs reports about 0.1.
    void reportBlockFraction (benchmark::State& state, double rate)
    {
        // Mean seconds per iteration over a 32-frame block period at the base rate.
        state.counters["blockFraction"] = benchmark::Counter (32.0 / rate, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    void ellipticalRedesign (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        EllipticalFilter filter;
        filter.prepare (rate);
        int slope = 0;
        for (auto _ : state)
        {
            // The cutoff goes in as a fraction of the sample rate: 80 Hz at 44100 Hz is about
            // 0.0018.
            filter.design (80.0 / rate, slope);
            filter.buildPhaseKernel();
            // Stepping through the slopes makes the reported figure a mean over them, so one
            // costly slope can take longer than the figure shows.
            slope = (slope + 1) % EllipticalFilter::numSlopes;
        }
        reportBlockFraction (state, rate);
    }

    void velocityLowPassRedesign (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        VelocityLowPass filter;
        filter.prepare (rate);
        int slope = 0;
        for (auto _ : state)
        {
            // At 44100 Hz, the lowest rate registered, 12000 / rate is about 0.27, still below the
            // Nyquist limit of 0.5.
            filter.setCutoff (12000.0 / rate, slope);
            filter.design();
            filter.buildPhaseKernel();
            slope = (slope + 1) % VelocityLowPass::numSlopes;
        }
        reportBlockFraction (state, rate);
    }

    void excursionHighPassRedesign (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        ExcursionHighPass filter;
        filter.prepare (rate);
        int slope = 0;
        for (auto _ : state)
        {
            // Only the design is timed here; unlike the two filters above, no phase kernel is
            // built.
            filter.design (25.0 / rate, slope);
            slope = (slope + 1) % ExcursionHighPass::numSlopes;
        }
        reportBlockFraction (state, rate);
    }

    StereoBlock programmeBlock (int index)
    {
        StereoBlock block;
        block.count = 32;
        for (int i = 0; i < 32; ++i)
        {
            // Time runs on across block indices, so block 1 starts at sample 32 where block 0
            // ended. The rate is fixed at 176400 Hz and has to match the one the callers set their
            // stages up for.
            const double t = (index * 32 + i) / 176400.0;
            block.frames[i] = { std::sin (2.0 * M_PI * 110.0 * t) + 0.3 * std::sin (2.0 * M_PI * 7000.0 * t), std::sin (2.0 * M_PI * 90.0 * t) };
        }
        return block;
    }

    template <typename Stage>
    void runRealTime (benchmark::State& state, Stage& stage, double rate)
    {
        StereoBlock blocks[64];
        // The blocks are made before the timed loop, which keeps the cost of the sines out of the
        // result.
        for (int i = 0; i < 64; ++i)
            blocks[i] = programmeBlock (i);
        int index = 0;
        for (auto _ : state)
        {
            // Each pass works on a copy, so what the stage writes never becomes its later input.
            // The copy itself is timed.
            StereoBlock block = blocks[index];
            stage.process (block);
            benchmark::DoNotOptimize (block);
            // The 64 blocks hold 2048 frames, about 11.6 ms. The tones do not complete whole
            // cycles in that time, so the signal jumps at each wrap.
            index = (index + 1) % 64;
        }
        // Real-time factor: audio seconds processed per second of CPU time.
        state.counters["realTimeFactor"] = benchmark::Counter (32.0 / rate, benchmark::Counter::kIsIterationInvariantRate);
    }

    void velocityLimiterProcess (benchmark::State& state)
    {
        const double rate = 176400.0;
        VelocityLimiter limiter;
        limiter.prepare (rate);
        limiter.setVelocityScale (1e-4);
        limiter.setLimit (0.3);
        limiter.setAttackRelease (0.1, 100.0, rate);
        limiter.reset();
        runRealTime (state, limiter, rate);
    }

    void grooveLimiterStageProcess (benchmark::State& state)
    {
        GrooveLimiterStage stage;
        stage.setExcursionActive (true);
        stage.setWidthActive (true);
        // 44100 Hz times 4 gives the 176400 Hz passed to runRealTime below.
        stage.prepare (44100.0, 4);
        stage.getExcursionLimiter().setLimit (20e-6);
        stage.getWidthLimiter().setLimit (20e-6);
        stage.reset();
        runRealTime (state, stage, 176400.0);
    }
}

// The period shrinks as the rate rises, to about 167 µs at 192000 Hz, so equal work gives a larger
// fraction there.
BENCHMARK (ellipticalRedesign)->Arg (44100)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);
BENCHMARK (velocityLowPassRedesign)->Arg (44100)->Arg (192000)->Unit (benchmark::kMicrosecond);
BENCHMARK (excursionHighPassRedesign)->Arg (44100)->Unit (benchmark::kMicrosecond);
BENCHMARK (velocityLimiterProcess)->Unit (benchmark::kMicrosecond);
BENCHMARK (grooveLimiterStageProcess)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
