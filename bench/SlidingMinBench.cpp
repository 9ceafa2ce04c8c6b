// Sliding minimum: the 8-ary tree against a plain scan of the window, per pushed sample.
// Counters report the real-time factor at 48 kHz (samples per second / 48000).
#include "dsp/SlidingMin.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
    // The generator starts from a constant seed, so both benchmarks measure the same values on
    // each run and their results can be compared directly.
    std::vector<double> noise (size_t n)
    {
        std::mt19937 rng (3);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        std::vector<double> x (n);
        for (auto& v : x)
            v = dist (rng);
        return x;
    }

    void setRealTime (benchmark::State& state)
    {
        // Each iteration pushes 4096 samples, so iterations x 4096 / 48000 is the seconds of audio
        // processed; kIsRate divides that by the elapsed time.
        state.counters["realtime@48k"] = benchmark::Counter ((double) state.iterations() * 4096.0 / 48000.0,
                                                             benchmark::Counter::kIsRate);
    }
}

static void treeSlidingMin (benchmark::State& state)
{
    const auto x = noise (4096);
    SlidingMin m;
    m.setLength ((std::uint32_t) state.range (0), 0.0);

    for (auto _ : state)
    {
        double acc = 0.0;
        for (auto v : x)
        {
            m.push (v);
            acc += m.current();
        }
        // The sum depends on each minimum, and handing it to DoNotOptimize keeps the compiler from
        // dropping the loop.
        benchmark::DoNotOptimize (acc);
    }
    setRealTime (state);
}

static void scanSlidingMin (benchmark::State& state)
{
    const auto x = noise (4096);
    // The ring holds exactly the window. Its starting point does not matter to a minimum, so the
    // scan can run from begin to end.
    std::vector<double> ring ((size_t) state.range (0), 0.0);
    size_t pos = 0;

    for (auto _ : state)
    {
        double acc = 0.0;
        for (auto v : x)
        {
            ring[pos] = v;
            pos = pos + 1 == ring.size() ? 0 : pos + 1;
            acc += *std::min_element (ring.begin(), ring.end());
        }
        benchmark::DoNotOptimize (acc);
    }
    setRealTime (state);
}

BENCHMARK (treeSlidingMin)->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK (scanSlidingMin)->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK_MAIN();
