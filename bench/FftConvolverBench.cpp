// FFT convolution at the engine's block lengths: 32-frame blocks through a convolver whose kernel has n taps,
// ours (double) against juce::dsp::Convolution (float, uniform partitions of the same latency n) on the same
// kernel. The goal is for ours to beat JUCE's at every length.

#include "bench/BenchSupport.h"
#include "dsp/FftConvolver.h"
#include "dsp/StereoFftConvolver.h"

#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <random>
#include <thread>

namespace
{
    // Registration and the summary both walk this list, so a length added here is measured and
    // printed without further changes. Each is a multiple of the 32-frame block: 96 frames arrive
    // in 3 calls, 9600 in 300.
    const std::uint32_t blockLengths[] = { 96, 192, 480, 960, 2400, 4800, 9600 };
    constexpr int framesPerBlock = 32;

    // Seeding with n gives the same taps on every call for a length, so both implementations
    // convolve with the same kernel. Dividing by n keeps each tap within 1/n, so the absolute
    // values sum to at most 1 and the output cannot exceed the input's peak. n must not be zero.
    std::vector<double> randomKernel (std::uint32_t n)
    {
        std::mt19937 rng (n);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        std::vector<double> k (n);

        for (auto& v : k)
            v = dist (rng) / n;

        return k;
    }

    void oursMono (benchmark::State& state, std::uint32_t n)
    {
        FftConvolver conv;
        conv.setBlockSize (n, true);
        const auto kernel = randomKernel (n);
        conv.setKernel (kernel.data(), n, 1.0);
        MonoBlock block;
        block.count = framesPerBlock;

        for (int i = 0; i < framesPerBlock; ++i)
            block.samples[i] = std::sin (0.1 * i);

        // One iteration is one 32-frame call, not one whole kernel length. At n = 9600 it takes
        // 300 iterations to pass that many frames, so the reported time is a mean over calls that
        // may differ in cost.
        for (auto _ : state)
        {
            conv.processBlock (block);
            benchmark::DoNotOptimize (block.samples);
        }

        // Items are frames per channel, so the console's items per second reads as frames per
        // second.
        state.SetItemsProcessed ((int64_t) state.iterations() * framesPerBlock);
    }

    // Sets up the same run as oursMono, but each frame carries a left and a right sample and both
    // are convolved with one kernel. Its time is therefore for two channels and is compared with
    // the two-channel JUCE run.
    void oursStereo (benchmark::State& state, std::uint32_t n)
    {
        StereoFftConvolver conv;
        conv.setBlockSize (n, true);
        const auto kernel = randomKernel (n);
        conv.setKernel (kernel.data(), n, 1.0);
        StereoBlock block;
        block.count = framesPerBlock;

        for (int i = 0; i < framesPerBlock; ++i)
            block.frames[i] = { std::sin (0.1 * i), std::cos (0.1 * i) };

        for (auto _ : state)
        {
            conv.processBlock (block);
            benchmark::DoNotOptimize (block.frames);
        }

        state.SetItemsProcessed ((int64_t) state.iterations() * framesPerBlock);
    }

    void juceConvolution (benchmark::State& state, std::uint32_t n, int channels)
    {
        juce::dsp::Convolution conv { juce::dsp::Convolution::Latency { (int) n } };
        conv.prepare ({ 48000.0, (juce::uint32) framesPerBlock, (juce::uint32) channels });

        const auto kernel = randomKernel (n);
        juce::AudioBuffer<float> ir (1, (int) n);

        for (std::uint32_t i = 0; i < n; ++i)
            ir.setSample (0, (int) i, (float) kernel[i]);

        // The options keep the comparison equal: no trimming leaves all n taps, and no normalising
        // leaves their scale. The response's rate matches the prepared 48 kHz, so it is not
        // resampled. A changed length would make the size checks below fail.
        conv.loadImpulseResponse (std::move (ir), 48000.0, juce::dsp::Convolution::Stereo::no,
                                  juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);

        juce::AudioBuffer<float> buffer (channels, framesPerBlock);
        juce::dsp::AudioBlock<float> block (buffer);
        // The context only refers to the buffer's samples and writes its output over them, so the
        // buffer must outlive it.
        juce::dsp::ProcessContextReplacing<float> context (block);

        // The impulse response is installed by a background thread and picked up by process.
        for (int tries = 0; conv.getCurrentIRSize() != (int) n && tries < 2000; ++tries)
        {
            conv.process (context);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        // The wait above gives up after 2000 tries of at least 1 ms each, about two seconds. A run
        // marked as an error stores no timing, so the summary shows a dash for it instead of the
        // time of a convolver without its kernel.
        if (conv.getCurrentIRSize() != (int) n)
        {
            state.SkipWithError ("impulse response not loaded");
            return;
        }

        // The input is written only now because the calls made while waiting processed this same
        // buffer in place.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < framesPerBlock; ++i)
                buffer.setSample (c, i, (float) std::sin (0.1 * i));

        for (auto _ : state)
        {
            conv.process (context);
            benchmark::DoNotOptimize (buffer.getWritePointer (0));
        }

        state.SetItemsProcessed ((int64_t) state.iterations() * framesPerBlock);
    }

    // The names built here are the keys that printSummary looks up, so the two must change
    // together. The values after the function are passed on to it: n, and for JUCE the channel
    // count.
    void registerAll()
    {
        for (auto n : blockLengths)
        {
            const auto size = std::to_string (n);
            benchmark::RegisterBenchmark (("FftConvolver/ours/" + size).c_str(), oursMono, n)->Unit (benchmark::kMicrosecond);
            benchmark::RegisterBenchmark (("FftConvolver/juce/" + size).c_str(), juceConvolution, n, 1)->Unit (benchmark::kMicrosecond);
            benchmark::RegisterBenchmark (("StereoFftConvolver/ours/" + size).c_str(), oursStereo, n)->Unit (benchmark::kMicrosecond);
            benchmark::RegisterBenchmark (("StereoFftConvolver/juce/" + size).c_str(), juceConvolution, n, 2)->Unit (benchmark::kMicrosecond);
        }
    }

    void printSummary (const benchsupport::Timings& t)
    {
        using benchsupport::microseconds;
        using benchsupport::timingOf;

        std::printf ("\nFFT convolution, microseconds per 32-frame block, kernel of n taps (goal: ours faster than juce::dsp::Convolution)\n");
        std::printf ("%6s %10s %10s %10s %12s %10s %10s %10s %12s\n", "n", "mono", "juce", "juce/ours", "", "stereo", "juce", "juce/ours", "");

        for (auto n : blockLengths)
        {
            const auto size = std::to_string (n);
            const double mono = timingOf (t, "FftConvolver/ours/" + size), juceMono = timingOf (t, "FftConvolver/juce/" + size);
            const double stereo = timingOf (t, "StereoFftConvolver/ours/" + size), juceStereo = timingOf (t, "StereoFftConvolver/juce/" + size);
            // The ratio is JUCE's time over ours, so above 1 means ours is faster: 5 us against 2
            // us gives 2.50. If either timing is absent the ratio is -1, which prints as -1.00
            // with an empty verdict.
            const double monoRatio = (mono > 0 && juceMono > 0) ? juceMono / mono : -1.0;
            const double stereoRatio = (stereo > 0 && juceStereo > 0) ? juceStereo / stereo : -1.0;
            // A ratio of exactly 1.0 counts as missed, since the goal is to be faster.
            auto verdict = [] (double r) { return r < 0 ? "" : (r > 1.0 ? "goal met" : "goal missed"); };

            std::printf ("%6u %10s %10s %10.2f %12s %10s %10s %10.2f %12s\n", n, microseconds (mono).c_str(),
                         microseconds (juceMono).c_str(), monoRatio, verdict (monoRatio), microseconds (stereo).c_str(),
                         microseconds (juceStereo).c_str(), stereoRatio, verdict (stereoRatio));
        }
    }
}

int main (int argc, char** argv)
{
    // Registration has to come first, because runWithSummary runs only what is registered by then.
    registerAll();
    return benchsupport::runWithSummary (argc, argv, printSummary);
}
