/*
 * Designs the windowed-sinc taps for the rate and runs them over stereo blocks in place.
 */
#include "engine/preprocessor/SafetyLowPass.h"

#include "dsp/WindowedSinc.h"

#include <cmath>

std::vector<double> SafetyLowPass::designTaps (double sampleRate)
{
    // At 44.1 kHz m is 45, giving 91 taps; with or without the last one, the latency is 45
    // samples.
    const int m = (int) std::ceil (sampleRate * 0.001);
    auto taps = designWindowedSincLowPass (2 * m + 1, cornerHz / sampleRate);
    if (! taps.empty() && taps.back() == 0.0)
        taps.pop_back();
    return taps;
}

void SafetyLowPass::prepare (double sampleRate)
{
    const auto taps = designTaps (sampleRate);
    filter.setTaps (taps.data(), (std::uint32_t) taps.size());
    filter.setHistoryLength ((std::uint32_t) taps.size());
}

void SafetyLowPass::process (StereoBlock& block) noexcept
{
    filter.processBlock (block.frames, block.frames, (std::uint32_t) block.count);
}

void SafetyLowPass::feedHistory (const StereoBlock& block) noexcept
{
    // Filtering a copy advances the history while the caller's block stays untouched.
    StereoBlock scratch;
    scratch.copyFrom (block);
    process (scratch);
}
