// Groove history: the audio thread's push and the message thread's snapshot of a full ring. The
// snapshot holds the lock for at most one slice of records at a time, so its total time matters only to
// the message thread; the per-slice hold is what the audio thread can ever wait for.
#include "engine/groove/GrooveBuffer.h"

#include <benchmark/benchmark.h>

namespace
{
    void BM_Push (benchmark::State& state)
    {
        GrooveBuffer buffer;
        buffer.setSampleRate (8 * 48000.0);
        buffer.setRecording (true);
        std::int64_t position = 0;

        for (auto _ : state)
        {
            for (int i = 0; i < 256; ++i, ++position)
                buffer.push (0.1, 0.10006, 0.10003, 0.1, -0.1, position, true);
        }

        // real-time factor: seconds of groove pushed per second of CPU time at 8 x 48 kHz
        state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * 256.0 / (8 * 48000.0),
                                                                benchmark::Counter::kIsRate);
        state.SetItemsProcessed (state.iterations() * 256);
    }

    void BM_SnapshotFullRing (benchmark::State& state)
    {
        GrooveBuffer buffer;
        const auto rate = (double) state.range (0);
        buffer.setSampleRate (rate);
        buffer.setRecording (true);

        for (std::int64_t p = 0; p < (std::int64_t) buffer.getCapacity() + 1000; ++p)
            buffer.push (0.1, 0.10006, 0.10003, 0.1, -0.1, p, true);

        for (auto _ : state)
        {
            auto snapshot = buffer.getSnapshot();
            benchmark::DoNotOptimize (snapshot->fill);
        }

        state.SetItemsProcessed (state.iterations() * (std::int64_t) buffer.getCapacity());
    }
}

BENCHMARK (BM_Push);
BENCHMARK (BM_SnapshotFullRing)->Arg (4 * 44100)->Arg (8 * 48000)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
