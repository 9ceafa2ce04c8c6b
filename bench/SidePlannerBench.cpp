// Disc model: the audio thread's per-sample feed, the store copy the refresh takes under the store lock
// (what a message-thread caller of the store lock can wait for; the audio thread never waits for it), and
// one refresh of a 30-minute side, which runs on the refresh thread every 200 ms while levels change.
#include "disc/SidePlanner.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double rate = 8 * 48000.0;

    void fillSide (SidePlanner& planner, double seconds, double dynamicLand)
    {
        planner.setTimeline (0, (std::int64_t) (seconds * rate), 33.333333333333336, 0.5, rate);
        auto settings = planner.getSettings();
        settings.dynamicLandAmount = dynamicLand;
        planner.setSettings (settings);
        planner.setMarkers ({ 300.0, 600.0, 900.0 }, false);

        const juce::SpinLock::ScopedLockType lock (planner.getStoreLock());
        auto& store = planner.getLevelStore();

        for (std::int32_t i = 0; i < store.getSlotCount(); ++i)
        {
            const auto a = (float) (0.5 + 0.4 * std::sin (i * 0.01));
            store.setSlot (i, { -a, a, 0.3f * a, -0.3f * a, 3000.0f * a, 1000.0f * a });
        }
    }

    void BM_Feed (benchmark::State& state)
    {
        SidePlanner planner;
        planner.setTimeline (0, (std::int64_t) (3600 * rate), 33.333333333333336, 0.5, rate);
        std::int64_t position = 0;
        std::vector<double> tone (256);

        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = std::sin ((double) i * 0.0163);

        for (auto _ : state)
        {
            for (int i = 0; i < 256; ++i, ++position)
                planner.feed (tone[(size_t) i], 0.5 * tone[(size_t) i], position);
        }

        // real-time factor: seconds of signal fed per second of CPU time at 8 x 48 kHz
        state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * 256.0 / rate,
                                                                benchmark::Counter::kIsRate);
        state.SetItemsProcessed (state.iterations() * 256);
    }

    void BM_StoreCopy30Minutes (benchmark::State& state)
    {
        SidePlanner planner;
        fillSide (planner, 1800.0, 0.0);
        LevelSlotStore copy;

        for (auto _ : state)
        {
            copy = planner.getLevelStore();
            benchmark::DoNotOptimize (copy.getStoredCount());
        }
    }

    void BM_Refresh30Minutes (benchmark::State& state)
    {
        SidePlanner planner;
        fillSide (planner, 1800.0, (double) state.range (0) / 100.0);

        for (int i = 0; i < 3; ++i) // every buffer allocated once: the steady state is what runs every 200 ms
        {
            planner.changed.store (1);
            planner.refresh();
        }

        for (auto _ : state)
        {
            planner.changed.store (1);
            planner.refresh();
        }
    }
}

BENCHMARK (BM_Feed);
BENCHMARK (BM_StoreCopy30Minutes)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Refresh30Minutes)->Arg (0)->Arg (50)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
