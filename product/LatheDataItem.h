#pragma once

/** The data items the editor asks the product processor for: the index of `DataInterface::requestItem`,
    answered by `VekSulcatoCvAudioProcessor::getItem` as a juce::var (pairs are [a, b] arrays of doubles).
    The numbers travel between editor and processor: never renumber. */
namespace LatheDataItem
{
enum : int
{
    bypass = 0,
    playhead,
    model,
    grooveSnapshot,
    previewFill,
    grooveHistorySeconds,
    sideSpans,
    stereoLevel,
    correlation,
    peakLevel,
    rmsLevel,
    outputPeak,
    rmsVelocity,
    peakVelocity,
    drive,
    grooveWidth,
    pitch,
    distortion,
    noise,
    temperature,
    breakerTripped,
    discPositionRadius,
    rotation,
    freeRunningFill,
    freeRunningSeconds,
    freeRunningPosition,
    dynamicHighPass,
    dynamicElliptical,
    dynamicLowPass,
    velocityLimiter,
    velocityLimiterPair,
    excursionLimiter,
    excursionLimiterGain,
    widthLimiter,
    widthLimiterGain,
    numItems
};
}
