#include "product/AudioBlockPath.h"

#include <algorithm>

void AudioBlockPath::prepare (double sampleRate, int latencySamples, bool bypassed)
{
    latency = std::max (0, latencySamples);
    dryDelay.setDelay (0.0, 0.0, (std::uint32_t) latency, {});
    dryDelay.reset();

    crossfade.setOff (bypassed);
    crossfade.setLength ((std::uint32_t) std::max (1.0, std::floor (bypassFadeSeconds * sampleRate + 0.5)));
}

void AudioBlockPath::setLatency (int latencySamples)
{
    latency = std::max (0, latencySamples);
    dryDelay.setDelay (0.0, 0.0, (std::uint32_t) latency, {});
}

void AudioBlockPath::preparePreviewDelay (double longestSeconds, double seconds, double sampleRate)
{
    const auto capacity = previewLengthFor (longestSeconds, sampleRate);
    if (capacity != previewDelay.getCapacity())
        previewDelay.setCapacity (capacity);
    previewDelay.setLength (previewLengthFor (seconds, sampleRate));
    previewDelay.reset();
}

std::uint32_t AudioBlockPath::previewLengthFor (double seconds, double sampleRate) noexcept
{
    return StereoDelayLine::lengthFor (std::max (0.0, seconds), sampleRate);
}

void AudioBlockPath::exchangeDryDelay (StereoDelayLine& delay, int latencySamples) noexcept
{
    delay.copyHistoryFrom (dryDelay);
    std::swap (dryDelay, delay);
    latency = std::max (0, latencySamples);
}

void AudioBlockPath::readInput (const Buses& buses, int start, int n) noexcept
{
    wet.count = n;
    if (buses.inputChannels <= 0 || buses.input == nullptr)
    {
        wet.clear();
        return;
    }

    const double* left = buses.input[0] + start;
    const double* right = (buses.inputChannels > 1 ? buses.input[1] : buses.input[0]) + start;
    bool runaway = false;

    for (int i = 0; i < n; ++i)
    {
        const double l = left[i], r = right[i];
        // NaN fails both comparisons, so it counts as a runaway sample too.
        runaway |= ! (std::abs (l) < runawayLevel) || ! (std::abs (r) < runawayLevel);
        wet.frames[i] = { l, r };
    }

    if (runaway)
        wet.clear();
}

void AudioBlockPath::writeOutput (const StereoBlock& block, double* const* channels, int numChannels, int start) noexcept
{
    if (channels == nullptr || numChannels <= 0)
        return;

    double* left = channels[0] + start;
    for (int i = 0; i < block.count; ++i)
        left[i] = block.frames[i].left;

    if (numChannels > 1)
    {
        double* right = channels[1] + start;
        for (int i = 0; i < block.count; ++i)
            right[i] = block.frames[i].right;
    }
}
