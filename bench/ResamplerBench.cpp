// The engine's oversampler pairs (polyphase interpolator then decimator, window type 2) and the pickup's
// 25-tap half-band pair, per block of 32 base-rate frames, against juce::dsp::Oversampling (float, cascaded
// equiripple half-band FIR stages, maximum quality) doing the same up-and-down job at the same factor.

#include "bench/BenchSupport.h"
#include "dsp/HalfbandFilter.h"
#include "dsp/PolyphaseDecimator.h"
#include "dsp/PolyphaseInterpolator.h"
#include "dsp/WindowedSinc.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
    // In the list below each tap count is a multiple of the factor plus one: 173, 345 and 689 are
    // 86 times 2, 4 and 8, plus 1, so these three span about the same time at the base rate.
    struct Pair { int factor, taps; };
    const Pair pairs[] = { { 2, 173 }, { 4, 345 }, { 2, 51 }, { 8, 689 }, { 4, 101 }, { 2, 23 } };
    // Shared by the benchmarks and the summary, which divides by it to get time per frame;
    // changing it changes both consistently.
    constexpr int framesPerBlock = 32;

    // Builds names such as "2x173". Registration and summary both use it as the key, so two
    // entries with equal factor and taps would collide.
    std::string pairName (const Pair& p) { return std::to_string (p.factor) + "x" + std::to_string (p.taps); }

    // Both filters are designed before the loop, so only the processing is timed.
    void oursPair (benchmark::State& state, Pair p)
    {
        PolyphaseInterpolator up;
        PolyphaseDecimator down;
        up.design (p.factor, p.taps, windowBlackmanHarris7);
        down.design (p.factor, p.taps, windowBlackmanHarris7);

        // Only the middle buffer grows with the factor: 32 frames at factor 8 need 256 oversampled
        // ones. The same base-rate count is passed to both process calls.
        std::vector<StereoFrame> in (framesPerBlock), oversampled ((size_t) (framesPerBlock * p.factor)), out (framesPerBlock);

        for (int i = 0; i < framesPerBlock; ++i)
            in[(size_t) i] = { std::sin (0.1 * i), std::cos (0.1 * i) };

        for (auto _ : state)
        {
            up.process (in.data(), oversampled.data(), framesPerBlock);
            down.process (oversampled.data(), out.data(), framesPerBlock);
            benchmark::DoNotOptimize (out.data());
        }

        // Counts base-rate frames, not oversampled ones, so throughput stays comparable between
        // factors.
        state.SetItemsProcessed ((int64_t) state.iterations() * framesPerBlock);
    }

    void oursHalfband (benchmark::State& state)
    {
        HalfbandFilter up, down;
        up.design (25, 2.0);
        down.design (25, 1.0);
        down.prepareDecimation();
        std::vector<StereoFrame> in (framesPerBlock), oversampled (2 * framesPerBlock), out (framesPerBlock);

        for (int i = 0; i < framesPerBlock; ++i)
            in[(size_t) i] = { std::sin (0.1 * i), std::cos (0.1 * i) };

        for (auto _ : state)
        {
            for (int i = 0; i < framesPerBlock; ++i)
            {
                // Frame i owns the oversampled slots 2 * i and 2 * i + 1, so the last one, 31,
                // ends at slot 63 and exactly fills the buffer.
                up.pushFrame (in[(size_t) i]);
                up.interpolateFrame (&oversampled[(size_t) (2 * i)]);
            }

            // Decimation starts after the whole block has been interpolated, the same order of
            // work as in the polyphase pairs.
            for (int i = 0; i < framesPerBlock; ++i)
                out[(size_t) i] = down.decimatePair (&oversampled[(size_t) (2 * i)]);

            benchmark::DoNotOptimize (out.data());
        }

        state.SetItemsProcessed ((int64_t) state.iterations() * framesPerBlock);
    }

    void juceOversampling (benchmark::State& state, int factor)
    {
        // JUCE takes the factor as a power of two, so 8 becomes 3. Rounding guards against a
        // logarithm that lands just under a whole number, which a plain cast would cut down to the
        // order below.
        const auto order = (size_t) std::lround (std::log2 (factor));
        juce::dsp::Oversampling<float> oversampling (2, order, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true);
        oversampling.initProcessing (framesPerBlock);

        juce::AudioBuffer<float> buffer (2, framesPerBlock);

        for (int i = 0; i < framesPerBlock; ++i)
        {
            buffer.setSample (0, i, (float) std::sin (0.1 * i));
            buffer.setSample (1, i, (float) std::cos (0.1 * i));
        }

        // The block only refers to the buffer's samples, so the buffer has to outlive it.
        // processSamplesDown writes back through it, which makes each iteration's output the next
        // one's input, whereas oursPair rereads an unchanged input.
        juce::dsp::AudioBlock<float> block (buffer);

        for (auto _ : state)
        {
            auto up = oversampling.processSamplesUp (block);
            benchmark::DoNotOptimize (up.getChannelPointer (0));
            oversampling.processSamplesDown (block);
            benchmark::DoNotOptimize (buffer.getWritePointer (0));
        }

        state.SetItemsProcessed ((int64_t) state.iterations() * framesPerBlock);
    }

    void registerAll()
    {
        for (const auto& p : pairs)
            benchmark::RegisterBenchmark (("Resampler/ours/" + pairName (p)).c_str(), oursPair, p)->Unit (benchmark::kMicrosecond);

        benchmark::RegisterBenchmark ("Resampler/ours/halfband25", oursHalfband)->Unit (benchmark::kMicrosecond);

        // One JUCE entry per factor serves every pair with that factor, as its filter does not
        // depend on our tap count.
        for (int factor : { 2, 4, 8 })
            benchmark::RegisterBenchmark (("Resampler/juce/" + std::to_string (factor) + "x").c_str(), juceOversampling, factor)
                ->Unit (benchmark::kMicrosecond);
    }

    void printSummary (const benchsupport::Timings& t)
    {
        using benchsupport::timingOf;

        std::printf ("\nResampler pairs, interpolate then decimate, nanoseconds per base-rate stereo frame\n");
        std::printf ("%12s %10s %14s %10s\n", "pair", "ours", "juce (factor)", "juce/ours");

        // Timings are in seconds per block: 3.2 microseconds over 32 frames prints as 100.0
        // nanoseconds. The ratio is JUCE over ours, so above 1 means ours is faster, the opposite
        // sense to the FFT table; -1 marks a missing time.
        auto row = [&] (const std::string& name, int factor)
        {
            const double ours = timingOf (t, "Resampler/ours/" + name) / framesPerBlock;
            const double juceTime = timingOf (t, "Resampler/juce/" + std::to_string (factor) + "x") / framesPerBlock;
            const double ratio = (ours > 0 && juceTime > 0) ? juceTime / ours : -1.0;
            std::printf ("%12s %10.1f %14.1f %10.2f\n", name.c_str(), ours * 1.0e9, juceTime * 1.0e9, ratio);
        };

        for (const auto& p : pairs)
            row (pairName (p), p.factor);

        // This name is not built by pairName, so it has to match the literal in registerAll. It is
        // set against the JUCE 2x entry.
        row ("halfband25", 2);
        std::printf ("juce::dsp::Oversampling uses its own equiripple half-band cascade, so the ratio compares the same job, "
                     "not the same filter.\n");
    }
}

int main (int argc, char** argv)
{
    registerAll();
    return benchsupport::runWithSummary (argc, argv, printSummary);
}
