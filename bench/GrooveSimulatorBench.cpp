// Groove simulator: real-time factor of process at 32-frame blocks (seconds of oversampled audio per second
// of CPU) in both timeline modes and both pitch modes, at the model rates of 44.1 and 48 kHz hosts up to
// Insane; and the worst-case seek, one revolution of history rebuilt at the slowest speed and the highest
// rate. The reference is the pickup model alone on the same walls, the part of process that
// the simulator cannot avoid.
#include "bench/BenchSupport.h"
#include "engine/groove/GrooveSimulator.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace
{
    constexpr double twoPi = 6.283185307179586;

    // Pitch and rpm each go in twice, once through the planner's settings and once through the
    // simulator's own setters, and the two must agree. The timeline spans 1200 s of samples at the
    // given rate.
    void configure (GrooveSimulator& sim, double rate, std::int32_t mode, double pitch, double rpm)
    {
        auto* planner = sim.getSidePlanner (0);
        // The settings are read, changed and written back, so that fields other than pitch and rpm
        // keep the values the planner already had.
        auto settings = planner->getSettings();
        settings.fixedPitch = pitch;
        settings.rpm = rpm;
        planner->setSettings (settings);
        sim.prepare (rate, 1);
        sim.setTimeline (0, (std::int64_t) (1200.0 * rate), rpm, 0.5, rate);
        sim.setPickupType (3, 1, rate);
        sim.setFixedPitch (pitch);
        sim.setMode (mode);
        sim.reset();
    }

    // args: rate, mode, fixed pitch (0 or 1)
    void BM_Process (benchmark::State& state)
    {
        const auto rate = (double) state.range (0);
        GrooveSimulator sim;
        // Any non-zero third argument selects a fixed pitch of 2e-4; zero passes 0.0, which stands
        // for variable pitch.
        configure (sim, rate, (std::int32_t) state.range (1), state.range (2) != 0 ? 2e-4 : 0.0, 33.333333333333336);

        // Runs on across iterations, so each block starts where the last one ended and the
        // simulator sees continuous playback.
        std::int64_t position = 0;
        double phase = 0.0;
        StereoBlock block;

        for (auto _ : state)
        {
            // The block is processed in place, so its count and input are written afresh on every
            // pass. This happens inside the timed loop, so the sines count towards the result.
            block.count = StereoBlock::maxFrames;

            for (int i = 0; i < block.count; ++i)
            {
                // At 176400 Hz the step is about 0.0356 rad. The phase is left unwrapped because
                // taking off one turn would make the right channel, which runs at 1.01 times the
                // phase, jump by a hundredth of a turn.
                phase += twoPi * 1000.0 / rate;
                block.frames[i] = { 0.5 * std::sin (phase), 0.4 * std::sin (phase * 1.01) };
            }

            sim.process (block, position, true);
            position += block.count;
            benchmark::DoNotOptimize (block.frames[0]);
        }

        // The library multiplies this value by the iteration count and divides by the time. 32
        // frames at 176400 Hz last 181.4 us, so a block that takes 18.14 us gives a factor of 10.
        state.counters["realTimeFactor"] = benchmark::Counter (StereoBlock::maxFrames / rate,
                                                               benchmark::Counter::kIsIterationInvariantRate);
    }

    // One iteration covers as many samples as one block in BM_Process, so the times per iteration
    // can be divided directly.
    void BM_PickupOnly (benchmark::State& state)
    {
        const auto rate = (double) state.range (0);
        PickupModel model;
        model.prepare (rate);
        model.setPickupType (3, 1, rate);
        model.reset();
        double phase = 0.0;

        for (auto _ : state)
        {
            double sum = 0.0;

            for (int i = 0; i < StereoBlock::maxFrames; ++i)
            {
                phase += twoPi * 1000.0 / rate;
                // Both walls move together, a constant 6e-5 apart.
                const auto x = 1e-5 * std::sin (phase);
                double mid, side;
                model.processSample (x - 3e-5, x + 3e-5, 0.1, -3e-5, true, mid, side);
                // Using both outputs keeps the compiler from discarding the work.
                sum += mid + side;
            }

            benchmark::DoNotOptimize (sum);
        }

        state.counters["realTimeFactor"] = benchmark::Counter (StereoBlock::maxFrames / rate,
                                                               benchmark::Counter::kIsIterationInvariantRate);
    }

    // args: rate, rpm x 1000
    void BM_Seek (benchmark::State& state)
    {
        const auto rate = (double) state.range (0);
        GrooveSimulator sim;
        // Benchmark arguments are integers, hence the thousandths: 16667 becomes 16.667 rpm.
        configure (sim, rate, 0, 0.0, (double) state.range (1) / 1000.0);
        std::int64_t position = (std::int64_t) (300.0 * rate);

        for (auto _ : state)
        {
            sim.seek (position);
            // Moves the target on, so no two seeks go to the same place.
            position += 100000;
            benchmark::DoNotOptimize (sim.getRadius());
        }
    }
}

// The argument names become part of each benchmark's name, which main looks up as text, so the two
// must change together.
BENCHMARK (BM_Process)
    ->ArgNames ({ "rate", "mode", "fixed" })
    ->Args ({ 176400, 0, 0 })
    ->Args ({ 176400, 1, 0 })
    ->Args ({ 176400, 0, 1 })
    ->Args ({ 176400, 1, 1 })
    ->Args ({ 384000, 0, 0 })
    ->Args ({ 384000, 1, 1 });
BENCHMARK (BM_PickupOnly)->ArgName ("rate")->Arg (176400)->Arg (384000);
// One revolution at 16.667 rpm lasts 3.6 s, about 1.38 million samples at 384000 Hz, twice as many
// as at 33.333 rpm.
BENCHMARK (BM_Seek)
    ->ArgNames ({ "rate", "rpm1000" })
    ->Args ({ 176400, 33333 })
    ->Args ({ 384000, 33333 })
    ->Args ({ 384000, 16667 })
    ->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    return benchsupport::runWithSummary (argc, argv, [] (const benchsupport::Timings& t)
    {
        std::printf ("\nGroove simulator per 32-frame block against the pickup model alone (ratio):\n");

        for (const auto* rate : { "176400", "384000" })
        {
            const auto reference = benchsupport::timingOf (t, std::string ("BM_PickupOnly/rate:") + rate);
            const auto simulator = benchsupport::timingOf (t, std::string ("BM_Process/rate:") + rate + "/mode:0/fixed:0");

            // Prints the ratio only when both timings are positive, which also rules out a
            // division by zero.
            if (reference > 0.0 && simulator > 0.0)
                std::printf ("  %s Hz, host mode, variable pitch: %s us vs %s us (%.2f x)\n", rate,
                             benchsupport::microseconds (simulator).c_str(), benchsupport::microseconds (reference).c_str(),
                             simulator / reference);
        }

        const auto worstSeek = benchsupport::timingOf (t, "BM_Seek/rate:384000/rpm1000:16667");
        std::printf ("  worst-case seek (384 kHz, 16 2/3 rpm): %s us\n", benchsupport::microseconds (worstSeek).c_str());
    });
}
