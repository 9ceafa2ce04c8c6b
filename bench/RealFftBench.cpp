// The real FFT at the engine's block sizes (2n for n = 2304 ... 9600 and their doubles): one forward and one
// backward unscaled transform per iteration (and each alone, and each instruction set), against FFTW (planned with FFTW_MEASURE, same size, double) and
// juce::dsp::FFT (float, next power of two: it has no other sizes). The goal is to stay within 1.5x of the
// fastest reference at every size.

#include "bench/BenchSupport.h"
#include "dsp/AlignedDoubleBuffer.h"
#include "dsp/AlignedStereoBuffer.h"
#include "dsp/RealFft.h"
#include "dsp/StereoRealFft.h"

#include <fftw3.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <random>

namespace
{
    // Registration and the summary both walk this list, so a size added here gets its benchmarks
    // and its table rows together.
    const int sizes[] = { 2304, 2400, 4608, 4800, 9216, 9600, 18432, 19200 };

    // The seed is fixed, so two calls with the same n write the same values: the double contenders
    // start from identical data, and so does a repeated run.
    void fillRandom (double* x, int n)
    {
        std::mt19937 rng (1);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);

        for (int i = 0; i < n; ++i)
            x[i] = dist (rng);
    }

    // Gives the smallest order with 2^order >= n. For 2304, 2^11 = 2048 is too small, so the
    // result is 12 (4096 points); an exact power of two keeps its own order, and n of 1 or less
    // gives 0.
    int nextPowerOfTwoOrder (int n)
    {
        int order = 0;

        while ((1 << order) < n)
            ++order;

        return order;
    }

    // What one iteration runs: a forward and a backward transform, or one of them.
    enum class Pass { both, forward, backward };

    // The returned text becomes part of the benchmark name, and printSummary looks the timings up
    // under the same words written out as literals, so both places must change together. A value
    // that is neither avx nor sse2 is named portable.
    const char* nameOf (RealFftIsa isa)
    {
        return isa == RealFftIsa::avx ? "avx" : (isa == RealFftIsa::sse2 ? "sse2" : "portable");
    }

    // Setup, buffer allocation and the random fill stay outside the timed loop. The instruction
    // set is passed to each transform call explicitly, so one function serves both the "ours"
    // entries and the one-per-set entries.
    void oursMono (benchmark::State& state, int n, RealFftIsa isa, Pass pass)
    {
        RealFft fft;
        fft.setSize (n);
        AlignedDoubleBuffer signal ((size_t) n), spectrum ((size_t) n), work ((size_t) n);
        fillRandom (signal.data(), n);

        // registerAll registers every instruction set on every processor, so support has to be
        // checked here, at run time. Returning before the loop means no transform runs with
        // instructions the processor lacks; the entry is reported as skipped instead.
        if (! RealFft::runs (isa))
        {
            state.SkipWithError ("this processor does not run that instruction set");
            return;
        }

        for (auto _ : state)
        {
            // The two tests exclude rather than select: Pass::both passes each of them and runs
            // forward then backward, while a single direction fails exactly one. fftwMono uses the
            // same tests, so the branches cost both contenders alike.
            if (pass != Pass::backward)
                fft.transformWith (isa, signal.data(), spectrum.data(), work.data(), RealFft::forward, false);

            // Writes its result over signal, so with Pass::both the next iteration's forward
            // transform reads this output rather than the original random data.
            if (pass != Pass::forward)
                fft.transformWith (isa, spectrum.data(), signal.data(), work.data(), RealFft::backward, false);

            signal[0] *= 1.0 / n;   // keeps the values bounded across iterations
            benchmark::DoNotOptimize (signal.data());
            benchmark::DoNotOptimize (spectrum.data());
        }
    }

    // Plans are made once, before the loop, so the cost of FFTW_MEASURE, which times candidate
    // algorithms, does not enter the result. The plans are bound to these two arrays, which
    // therefore have to stay allocated until the last execute.
    void fftwMono (benchmark::State& state, int n, Pass pass)
    {
        auto* signal = fftw_alloc_real ((size_t) n);
        // A real signal of n samples has n / 2 + 1 distinct complex bins, the rest being their
        // conjugates: 1153 bins for n = 2304.
        auto* spectrum = fftw_alloc_complex ((size_t) n / 2 + 1);
        auto forward = fftw_plan_dft_r2c_1d (n, signal, spectrum, FFTW_MEASURE);
        auto backward = fftw_plan_dft_c2r_1d (n, spectrum, signal, FFTW_MEASURE);
        // Planning with FFTW_MEASURE overwrites both arrays, so the input can be filled only after
        // both plans exist.
        fillRandom (signal, n);
        // Untimed: gives spectrum the transform of the random signal before the loop, because with
        // Pass::backward nothing inside the loop would fill it.
        fftw_execute (forward);

        for (auto _ : state)
        {
            if (pass != Pass::backward)
                fftw_execute (forward);

            if (pass != Pass::forward)
                fftw_execute (backward);

            signal[0] *= 1.0 / n;
            benchmark::DoNotOptimize (signal);
            benchmark::DoNotOptimize (spectrum);
        }

        fftw_destroy_plan (forward);
        fftw_destroy_plan (backward);
        // Memory from the fftw_alloc functions has to go back through fftw_free, not free or
        // delete.
        fftw_free (signal);
        fftw_free (spectrum);
    }

    void juceMono (benchmark::State& state, int n)
    {
        const int order = nextPowerOfTwoOrder (n);
        juce::dsp::FFT fft (order);
        // The real-only transforms work in place and need room for twice the FFT size in floats.
        // For n = 2304 the order is 12, so this holds 8192 floats, of which the first 4096 are
        // filled with input.
        std::vector<float> data ((size_t) (2 << order));
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::generate (data.begin(), data.begin() + (1 << order), [&] { return dist (rng); });

        for (auto _ : state)
        {
            // The flag asks for the non-negative frequencies only, which spares the work of
            // writing out the mirrored half.
            fft.performRealOnlyForwardTransform (data.data(), true);
            fft.performRealOnlyInverseTransform (data.data());
            benchmark::DoNotOptimize (data.data());
        }

        // The benchmark name carries n, not the length that ran, so the real one is reported here.
        // Neighbouring sizes share it: 2304 and 2400 both run at 4096.
        state.counters["size"] = (double) (1 << order);
    }

    void oursStereo (benchmark::State& state, int n)
    {
        StereoRealFft fft;
        fft.setSize (n);
        AlignedStereoBuffer signal ((size_t) n), spectrum ((size_t) n), work ((size_t) n);
        // Treats the frames as one run of 2 * n doubles starting at the first left sample, which
        // relies on a frame being exactly two adjacent doubles with no padding.
        fillRandom (&signal[0].left, 2 * n);

        for (auto _ : state)
        {
            fft.transform (signal.data(), spectrum.data(), work.data(), StereoRealFft::forward);
            fft.transform (spectrum.data(), signal.data(), work.data(), StereoRealFft::backward);
            signal[0] = signal[0] * (1.0 / n);
            benchmark::DoNotOptimize (signal.data());
        }
    }

    // Two interleaved channels in one FFTW plan (howmany = 2, stride 2), the layout of the stereo form.
    void fftwStereo (benchmark::State& state, int n)
    {
        auto* signal = fftw_alloc_real (2 * (size_t) n);
        auto* spectrum = fftw_alloc_complex (2 * ((size_t) n / 2 + 1));
        const int half = n / 2 + 1;
        // Stride 2 and distance 1 put sample i of channel c at signal[2 * i + c] and bin k at
        // spectrum[2 * k + c]. The null embed arguments mean the arrays have the transform's own
        // size.
        auto forward = fftw_plan_many_dft_r2c (1, &n, 2, signal, nullptr, 2, 1, spectrum, nullptr, 2, 1, FFTW_MEASURE);
        auto backward = fftw_plan_many_dft_c2r (1, &n, 2, spectrum, nullptr, 2, 1, signal, nullptr, 2, 1, FFTW_MEASURE);
        // Filled after planning for the same reason as in fftwMono; 2 * n values cover both
        // channels.
        fillRandom (signal, 2 * n);
        benchmark::DoNotOptimize (half);

        for (auto _ : state)
        {
            fftw_execute (forward);
            fftw_execute (backward);
            signal[0] *= 1.0 / n;
            benchmark::DoNotOptimize (signal);
        }

        fftw_destroy_plan (forward);
        fftw_destroy_plan (backward);
        fftw_free (signal);
        fftw_free (spectrum);
    }

    // The names built here are the keys printSummary uses to find its timings, so a renamed entry
    // has to be renamed there too.
    void registerAll()
    {
        for (int n : sizes)
        {
            const auto size = std::to_string (n);
            benchmark::RegisterBenchmark (("RealFft/ours/" + size).c_str(), oursMono, n, RealFft::fastest(), Pass::both)
                ->Unit (benchmark::kMicrosecond);
            benchmark::RegisterBenchmark (("RealFft/fftw/" + size).c_str(), fftwMono, n, Pass::both)->Unit (benchmark::kMicrosecond);
            benchmark::RegisterBenchmark (("RealFft/forward/ours/" + size).c_str(), oursMono, n, RealFft::fastest(), Pass::forward)
                ->Unit (benchmark::kMicrosecond);
            benchmark::RegisterBenchmark (("RealFft/forward/fftw/" + size).c_str(), fftwMono, n, Pass::forward)
                ->Unit (benchmark::kMicrosecond);
            benchmark::RegisterBenchmark (("RealFft/backward/ours/" + size).c_str(), oursMono, n, RealFft::fastest(), Pass::backward)
                ->Unit (benchmark::kMicrosecond);
            benchmark::RegisterBenchmark (("RealFft/backward/fftw/" + size).c_str(), fftwMono, n, Pass::backward)
                ->Unit (benchmark::kMicrosecond);

            // The fastest set is thus measured twice, once as "ours" and once under its own name,
            // so the two figures can differ by noise.
            for (auto isa : { RealFftIsa::portable, RealFftIsa::sse2, RealFftIsa::avx })
                benchmark::RegisterBenchmark (("RealFft/" + std::string (nameOf (isa)) + "/" + size).c_str(), oursMono, n, isa,
                                              Pass::both)
                    ->Unit (benchmark::kMicrosecond);

            benchmark::RegisterBenchmark (("RealFft/juce/" + size).c_str(), juceMono, n)->Unit (benchmark::kMicrosecond);
            benchmark::RegisterBenchmark (("StereoRealFft/ours/" + size).c_str(), oursStereo, n)->Unit (benchmark::kMicrosecond);
            benchmark::RegisterBenchmark (("StereoRealFft/fftw/" + size).c_str(), fftwStereo, n)->Unit (benchmark::kMicrosecond);
        }
    }

    void printSummary (const benchsupport::Timings& t)
    {
        using benchsupport::microseconds;
        using benchsupport::timingOf;

        std::printf ("\nReal FFT, forward + backward, microseconds (goal: ours within 1.5x of the fastest reference)\n");
        std::printf ("%7s %10s %10s %10s %8s %14s %8s %8s %10s %10s %8s\n", "size", "ours", "fftw", "juce*", "ratio", "",
                     "fwd", "bwd", "stereo", "fftw x2", "ratio");

        // Yields -1 unless both times are positive, which avoids dividing by zero and marks a
        // ratio that has no measurement behind it. The table then shows -1.00.
        auto ratioOf = [] (double ours, double reference) { return (ours > 0 && reference > 0) ? ours / reference : -1.0; };

        for (int n : sizes)
        {
            const auto size = std::to_string (n);
            const double ours = timingOf (t, "RealFft/ours/" + size);
            const double fftw = timingOf (t, "RealFft/fftw/" + size);
            const double juceTime = timingOf (t, "RealFft/juce/" + size);
            double fastest = -1.0;

            // A time that is not positive is passed over, so -1 survives only if neither reference
            // has one. With FFTW at 10 and JUCE at 8 the result is 8; without a JUCE time it is
            // 10.
            for (double ref : { fftw, juceTime })
                if (ref > 0 && (fastest < 0 || ref < fastest))
                    fastest = ref;

            const double ratio = ratioOf (ours, fastest);
            // The single directions are compared with FFTW alone, since the JUCE benchmark times
            // only the round trip.
            const double forwardRatio = ratioOf (timingOf (t, "RealFft/forward/ours/" + size), timingOf (t, "RealFft/forward/fftw/" + size));
            const double backwardRatio = ratioOf (timingOf (t, "RealFft/backward/ours/" + size), timingOf (t, "RealFft/backward/fftw/" + size));
            const double stereo = timingOf (t, "StereoRealFft/ours/" + size);
            const double fftwStereoTime = timingOf (t, "StereoRealFft/fftw/" + size);

            // A negative ratio leaves the verdict blank, so a size without timings is not counted
            // as met. The limit is inclusive: 3 against 2 gives 1.5 and meets the goal.
            std::printf ("%7d %10s %10s %10s %8.2f %14s %8.2f %8.2f %10s %10s %8.2f\n", n, microseconds (ours).c_str(),
                         microseconds (fftw).c_str(), microseconds (juceTime).c_str(), ratio,
                         ratio < 0 ? "" : (ratio <= 1.5 ? "goal met" : "goal missed"), forwardRatio, backwardRatio,
                         microseconds (stereo).c_str(), microseconds (fftwStereoTime).c_str(), ratioOf (stereo, fftwStereoTime));
        }

        std::printf ("fwd, bwd: forward and backward alone against FFTW's. Instruction sets, forward + backward:\n");
        std::printf ("%7s %10s %10s %10s\n", "size", "portable", "sse2", "avx");

        for (int n : sizes)
        {
            const auto size = std::to_string (n);
            std::printf ("%7d %10s %10s %10s\n", n, microseconds (timingOf (t, "RealFft/portable/" + size)).c_str(),
                         microseconds (timingOf (t, "RealFft/sse2/" + size)).c_str(),
                         microseconds (timingOf (t, "RealFft/avx/" + size)).c_str());
        }

        std::printf ("* juce::dsp::FFT is float and power-of-two only: measured at the next power of two.\n");
    }
}

int main (int argc, char** argv)
{
    // Has to come first: the run covers only benchmarks that are already registered.
    registerAll();
    return benchsupport::runWithSummary (argc, argv, printSummary);
}
