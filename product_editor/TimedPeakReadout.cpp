/*
 * Warns only once the settling time is over, judging the shown value against its mode's threshold.
 */
#include "product_editor/TimedPeakReadout.h"

namespace
{
    constexpr juce::uint32 settleMs = 200;
    constexpr float margin = 0.01f;
}

// clock is declared before startTime, so it is already initialised when startTime is read from it.
TimedPeakReadout::TimedPeakReadout (Clock c) : clock (std::move (c)), startTime (clock())
{
}

void TimedPeakReadout::setThreshold (int mode, float value)
{
    if (mode == 0 || mode == 1)
        thresholds[mode] = value;
}

juce::Colour TimedPeakReadout::currentTextColour() const
{
    // Unsigned difference: correct across the counter's wrap.
    if (clock() - startTime < settleMs)
        return textColour;
    const int mode = getReferenceMode() == 1 ? 1 : 0;
    return getShownValue() > thresholds[mode] + margin ? warningColour : textColour;
}
