// The whole lathe engine at the product's 32-frame blocks: real-time factor (seconds of audio per second of
// CPU on one core) for each Quality at 44.1, 48, 96 and 192 kHz in three scenarios; the worst single block
// around a seek, a filter-kernel rebuild, a side switch and a pickup change; and the heap each prepared
// instance holds. The reference is the engine with every stage switched off (resamplers and dry paths
// only), the least that any setting of the plug-in costs. The input is generated before timing, and the
// display meters are gated as in the product with its editor closed.
//
// Scenarios: 0 the product's defaults (preprocessors on with their stages off, "Lathe: Input", host
// playing); 1 "Pickup: Club" with every defect on, variable pitch, host playing; 2 the worst case: 16 2/3
// rpm, look-ahead one revolution, playback at the inner radius, every stage on with the dynamic filters,
// the groove history recording.
#include "bench/BenchSupport.h"
#include "engine/LatheEngine.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
    constexpr double innerRadius = 0.0532;
    constexpr int blockFrames = 32;

    enum Scenario
    {
        defaults = 0,
        clubPickup = 1,
        worstCase = 2,
        everythingOff = 3
    };

    const char* scenarioName (int s)
    {
        static const char* names[] { "defaults", "club", "worst", "off" };
        return names[s];
    }

    void configure (LatheEngine& engine, int quality, double rate, int scenario)
    {
        const bool worst = scenario == worstCase;
        const double rpm = worst ? 16.666666666666668 : 33.333333333333336;
        const double lookahead = worst ? 1.0 : 0.5;

        engine.setQuality (quality);
        engine.prepare (rate, 1);
        engine.setSideCount (2);
        engine.setTimeline (0, (std::int64_t) (1200.0 * rate), rpm, lookahead, rate);
        engine.setSideTimeline (0, (std::int64_t) (1200.0 * rate), rpm, lookahead, rate, 1);

        LatheEngine::PlannerSettings planner;
        planner.rpm = rpm;
        planner.lookaheadRevolutions = lookahead;
        planner.outerRadius = 0.1463;
        planner.innerRadius = innerRadius;
        engine.setPlannerSettings (planner, 0);
        engine.setPlannerSettings (planner, 1);

        const bool off = scenario == everythingOff;
        const bool stages = worst;
        engine.setCalibration (1.0, 1.0, 0.5011872336272722, 0.07, { 1.0, 1.0 });
        engine.setSafetyFilterActive (stages);
        engine.setProcessorActive (! off);
        engine.setHighPass (stages, 30.0 / rate, 1);
        engine.setHighPassDynamic (stages);
        engine.setEllipticalFilter (stages, 100.0 / rate, 2);
        engine.setEllipticalFilterDynamic (stages);
        engine.setVelocityLowPass (stages, std::min (17000.0, 0.4 * rate) / rate, 2);
        engine.setVelocityLowPassDynamic (stages);
        engine.setWidthLimit (stages, 27.5e-6);
        engine.setWidthTimes (0.0, 50.0);
        engine.setExcursionLimit (stages, 50e-6);
        engine.setExcursionTimes (0.0, 50.0);
        engine.setVelocityLimit (stages, 0.4);
        engine.setVelocityTimes (0.0, 10.0);
        engine.setLatheActive (! off);
        engine.setMonitorGainCompensation (! off);
        engine.setBypass (false);

        // The worst case plays free-running at the inner radius, where the tracing is the busiest.
        engine.setHostPlayheadSync (! worst);
        engine.setFreeRunningRadius (innerRadius);
        engine.setPickupType (scenario == clubPickup || worst ? 3 : 0, 1, rate);
        engine.setWearSettings (true, 0.1);
        engine.setDustSettings (true, 0.1, 0.1, 1.0);
        engine.setNoiseSettings (true, 1.0);
        engine.setCircuitBreaker (1);

        if (worst)
        {
            engine.requestGrooveHistory (GrooveSimulator::GrooveHistoryRequest::recording);
            engine.applyGrooveHistoryRequest();
        }

        engine.setMeterGating (true);
        engine.reset();
    }

    /** A loud, busy programme: three tones and noise at about -6 dBFS peak, two seconds generated up
        front and played in a loop (a whole number of 60 Hz periods at every rate the bench uses). */
    struct Programme
    {
        explicit Programme (double rate)
        {
            std::mt19937 random { 3 };
            std::uniform_real_distribution<double> noise { -1.0, 1.0 };
            frames.resize ((size_t) (2.0 * rate) / blockFrames * blockFrames);

            for (size_t n = 0; n < frames.size(); ++n)
            {
                const double t = (double) n / rate;
                const double tones = 0.2 * std::sin (6.283185307179586 * 60.0 * t) + 0.1 * std::sin (6.283185307179586 * 1000.0 * t)
                                   + 0.05 * std::sin (6.283185307179586 * 7000.0 * t);
                frames[n] = { tones + 0.1 * noise (random), 0.8 * tones + 0.1 * noise (random) };
            }
        }

        void fill (StereoBlock& block) noexcept
        {
            block.count = blockFrames;
            std::copy_n (frames.data() + next, blockFrames, block.frames);
            next = (next + blockFrames) % frames.size();
        }

        std::vector<StereoFrame> frames;
        size_t next = 0;
    };

    void realTime (benchmark::State& state)
    {
        const int quality = (int) state.range (0);
        const double rate = (double) state.range (1);
        const int scenario = (int) state.range (2);

        auto engine = std::make_unique<LatheEngine>();
        configure (*engine, quality, rate, scenario);
        Programme programme (rate);
        std::int64_t position = 0;
        constexpr int blocksPerIteration = 128;

        for (auto _ : state)
        {
            for (int b = 0; b < blocksPerIteration; ++b)
            {
                StereoBlock block;
                programme.fill (block);
                engine->processBlock (block, position, true, false);
                position += blockFrames;
                benchmark::DoNotOptimize (block.frames[0]);
            }
        }

        state.counters["realTimeFactor"] = benchmark::Counter (blocksPerIteration * blockFrames / rate,
                                                               benchmark::Counter::kIsIterationInvariantRate);
        state.SetLabel (std::string (scenarioName (scenario)) + " F=" + std::to_string (engine->getOversamplingFactor()));
    }

    double threadSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
    }

    /** The slowest single block among blocks that each follow one of the spikes the audio thread can
        meet: a host jump (seek), a filter change (kernels designed again on the engine's own thread,
        taken in between blocks), a switch of the active side (seek on the other side) and a pickup
        change (the new pickup starts and fades in). */
    void worstBlock (benchmark::State& state)
    {
        const int quality = (int) state.range (0);
        const double rate = (double) state.range (1);
        auto engine = std::make_unique<LatheEngine>();
        configure (*engine, quality, rate, worstCase);
        engine->setHostPlayheadSync (true);
        Programme programme (rate);
        std::int64_t position = 0;
        double worst = 0.0, sum = 0.0;
        double worstOf[4] { 0.0, 0.0, 0.0, 0.0 };
        std::int64_t blocks = 0;
        int pickup = 3;

        for (auto _ : state)
        {
            for (int event = 0; event < 4; ++event)
            {
                const double begin = threadSeconds();

                if (event == 0)
                    position += (std::int64_t) (37.0 * rate);
                else if (event == 1)
                {
                    const double f = 60.0 + (double) (blocks % 100);
                    engine->setEllipticalFilter (true, f / rate, 2);
                    engine->setVelocityLowPass (true, (15000.0 + f) / rate, 3);
                    engine->setHighPass (true, (20.0 + f * 0.1) / rate, 2);
                }
                else if (event == 2)
                {
                    engine->getGrooveSimulator().activeSide = 1 - engine->getGrooveSimulator().activeSide;
                }
                else
                {
                    pickup = pickup == 3 ? 2 : 3;
                    engine->setPickupType (pickup, 1, rate);
                }

                StereoBlock block;
                programme.fill (block);
                engine->processBlock (block, position, true, false);
                position += blockFrames;

                const double spent = threadSeconds() - begin;
                worst = std::max (worst, spent);
                worstOf[event] = std::max (worstOf[event], spent);
                sum += spent;
                ++blocks;
            }

            // Ordinary blocks between the spikes, so the spikes meet a running engine.
            for (int b = 0; b < 16; ++b)
            {
                StereoBlock block;
                programme.fill (block);
                engine->processBlock (block, position, true, false);
                position += blockFrames;
            }
        }

        state.counters["worstBlockMs"] = worst * 1e3;
        state.counters["seekMs"] = worstOf[0] * 1e3;
        state.counters["kernelMs"] = worstOf[1] * 1e3;
        state.counters["sideMs"] = worstOf[2] * 1e3;
        state.counters["pickupMs"] = worstOf[3] * 1e3;
        state.counters["meanSpikeBlockMs"] = blocks > 0 ? sum / (double) blocks * 1e3 : 0.0;
    }

    std::size_t heapInUse()
    {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }

    /** Heap held by one constructed, prepared and configured instance (the worst case records groove
        history: 18 s of records at the oversampled rate). */
    void memory (benchmark::State& state)
    {
        const int quality = (int) state.range (0);
        const double rate = (double) state.range (1);
        const int scenario = (int) state.range (2);
        double megabytes = 0.0;

        for (auto _ : state)
        {
            const auto before = heapInUse();
            auto engine = std::make_unique<LatheEngine>();
            configure (*engine, quality, rate, scenario);
            megabytes = (double) (heapInUse() - before) / (1024.0 * 1024.0);
            benchmark::DoNotOptimize (engine.get());
        }

        state.counters["MB"] = megabytes;
    }

    void registerAll()
    {
        for (int scenario : { (int) everythingOff, (int) defaults, (int) clubPickup, (int) worstCase })
            for (int quality : { 0, 1, 2 })
                for (int rate : { 44100, 48000, 96000, 192000 })
                    benchmark::RegisterBenchmark ("LatheEngine/realTime", realTime)->Args ({ quality, rate, scenario });

        for (int quality : { 0, 1, 2 })
            for (int rate : { 44100, 48000, 192000 })
                benchmark::RegisterBenchmark ("LatheEngine/worstBlock", worstBlock)->Args ({ quality, rate })->Iterations (20);

        for (int quality : { 0, 1, 2 })
            for (int rate : { 44100, 192000 })
                for (int scenario : { (int) clubPickup, (int) worstCase })
                    benchmark::RegisterBenchmark ("LatheEngine/memory", memory)->Args ({ quality, rate, scenario })->Iterations (1);
    }

    void summary (const benchsupport::Timings& timings)
    {
        std::printf ("\nLatheEngine real-time factor (audio s per CPU s; reference = every stage off):\n");
        std::printf ("%-8s %-7s %10s %10s %10s %10s\n", "Quality", "rate", "off", "defaults", "club", "worst");
        const char* qualities[] { "Eco", "Precise", "Insane" };

        for (int quality : { 0, 1, 2 })
            for (int rate : { 44100, 48000, 96000, 192000 })
            {
                std::printf ("%-8s %-7d", qualities[quality], rate);
                for (int scenario : { 3, 0, 1, 2 })
                {
                    const auto name = "LatheEngine/realTime/" + std::to_string (quality) + "/" + std::to_string (rate) + "/"
                                    + std::to_string (scenario);
                    const double factor = benchsupport::timingOf (timings, name + "#realTimeFactor");
                    if (factor > 0)
                        std::printf (" %10.1f", factor);
                    else
                        std::printf (" %10s", "-");
                }
                std::printf ("\n");
            }

        std::printf ("\nWorst block (ms, CPU, worst case settings) after each event:\n");
        std::printf ("%-8s %-7s %8s %8s %8s %8s %8s\n", "Quality", "rate", "seek", "side", "kernel", "pickup", "worst");

        for (int quality : { 0, 1, 2 })
            for (int rate : { 44100, 48000, 192000 })
            {
                const auto name = "LatheEngine/worstBlock/" + std::to_string (quality) + "/" + std::to_string (rate)
                                + "/iterations:20";
                if (benchsupport::timingOf (timings, name) < 0)
                    continue;

                std::printf ("%-8s %-7d", qualities[quality], rate);
                for (const char* counter : { "seekMs", "sideMs", "kernelMs", "pickupMs", "worstBlockMs" })
                    std::printf (" %8.3f", benchsupport::timingOf (timings, name + "#" + counter));
                std::printf ("\n");
            }
    }
}

int main (int argc, char** argv)
{
    registerAll();
    return benchsupport::runWithSummary (argc, argv, summary);
}
