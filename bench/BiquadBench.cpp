// Stereo biquad cascade (both channels as one two-lane value) against JUCE's IIR filter run once per
// channel, four peaking sections, blocks of 32 frames. Counters report the real-time factor at 48 kHz.
#include "dsp/BiquadDesign.h"
#include "dsp/StereoBiquadCascade.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr int blockSize = 32;
    constexpr int numSections = 4;

    // Turns the iteration count into seconds of audio, which kIsRate then divides by the run's CPU
    // time. For example, 1,500,000 iterations are 1,500,000 * 32 / 48000 = 1000 s of audio; done
    // in 2 s, they report 500. Call it after the timed loop, when the iteration count is complete.
    void setRealTime (benchmark::State& state)
    {
        state.counters["realtime@48k"] = benchmark::Counter ((double) state.iterations() * blockSize / 48000.0,
                                                             benchmark::Counter::kIsRate);
    }
}

static void stereoBiquadCascade (benchmark::State& state)
{
    StereoBiquadCascade cascade;
    cascade.setSectionCount (numSections);
    for (int i = 0; i < numSections; ++i)
        cascade[i].copyCoefficients (designPeakBiquad (0.01 * (i + 1), 1.0, 2.0));

    std::vector<StereoFrame> block (blockSize);
    for (int i = 0; i < blockSize; ++i)
        block[(size_t) i] = { std::sin (0.1 * i), std::cos (0.1 * i) };

    for (auto _ : state)
    {
        cascade.processBlock (block.data(), block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
    }
    setRealTime (state);
}

static void juceIirPerChannel (benchmark::State& state)
{
    std::vector<juce::dsp::IIR::Filter<double>> filters (2 * numSections);
    for (int i = 0; i < numSections; ++i)
    {
        const auto b = designPeakBiquad (0.01 * (i + 1), 1.0, 2.0);
        // The first three values are the numerator and 1.0 is a0. A1 and A2 change sign because
        // JUCE subtracts its feedback terms. Both channels of a section share this
        // reference-counted object, so the filters own it and nothing here deletes it.
        auto coefficients = new juce::dsp::IIR::Coefficients<double> (b.b0, b.b1, b.b2, 1.0, -b.A1, -b.A2);
        // Section i keeps its left filter at 2 * i and its right one at 2 * i + 1, so section 3
        // uses 6 and 7. The timed loop relies on this layout.
        filters[(size_t) (2 * i)].coefficients = coefficients;
        filters[(size_t) (2 * i + 1)].coefficients = coefficients;
    }

    std::vector<double> left (blockSize), right (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        left[(size_t) i] = std::sin (0.1 * i);
        right[(size_t) i] = std::cos (0.1 * i);
    }

    for (auto _ : state)
    {
        // Each section runs over the whole block in place, so its output is the next section's
        // input.
        for (int s = 0; s < numSections; ++s)
        {
            for (auto& v : left)
                v = filters[(size_t) (2 * s)].processSample (v);
            for (auto& v : right)
                v = filters[(size_t) (2 * s + 1)].processSample (v);
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    setRealTime (state);
}

BENCHMARK (stereoBiquadCascade);
BENCHMARK (juceIirPerChannel);
BENCHMARK_MAIN();
