#pragma once

/** The data items the editor asks the product processor for: the index of `DataInterface::requestItem`,
    read back as a juce::var with `getItemValue` (pairs are [a, b] arrays of doubles). Answered by
    `VekSulcatoCvAudioProcessor::answerItem` in plain values, except `model` (a reference-counted side
    model, message thread only) and `grooveSnapshot` (a `GrooveBuffer::Buffer`, copied without the callback
    lock), which `getItem` answers. The numbers travel between editor and processor: never renumber. */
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
