// Real-time factor of the pickup model: seconds of audio played per second of CPU, at the model rates of
// Eco, Precise and Insane for 44.1 kHz hosts. The reference is the plain mid/side split of the walls,
// the cheapest model that the pickup could be.
#include "engine/playback/PickupModel.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    void playback (benchmark::State& state, bool reference)
    {
        const double rate = static_cast<double> (state.range (0));
        const int type = static_cast<int> (state.range (1));
        PickupModel model;
        model.setQuality (rate > 300000.0 ? 2 : 1);
        model.prepare (rate);
        model.setPickupType (type, 1, rate);
        model.setWearSettings (true, 0.5);
        model.setNoiseSettings (true, 1.0);
        model.setDustSettings (true, 0.5, 0.5, 1.0);
        model.reset();

        constexpr int frames = 4096;
        double phase = 0.0, sum = 0.0;
        for (auto _ : state)
        {
            for (int i = 0; i < frames; ++i)
            {
                phase += 6.283185307179586 * 1000.0 / rate;
                const double x = 1.0e-5 * std::sin (phase);
                double mid, side;
                if (reference)
                {
                    mid = x;
                    side = 0.0;
                }
                else
                {
                    model.processSample (x - 2.0e-5, x + 2.0e-5, 0.1, 0.0, true, mid, side);
                }
                sum += mid + side;
            }
            benchmark::DoNotOptimize (sum);
        }

        state.counters["realTimeFactor"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsIterationInvariantRate);
    }

    void pickupModel (benchmark::State& state) { playback (state, false); }
    void reference (benchmark::State& state) { playback (state, true); }
}

BENCHMARK (pickupModel)->Args ({ 88200, 2 })->Args ({ 176400, 3 })->Args ({ 352800, 4 });
BENCHMARK (reference)->Args ({ 176400, 3 });
BENCHMARK_MAIN();
