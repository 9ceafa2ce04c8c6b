#pragma once

#include "product_editor/PeakReadout.h"

#include <functional>

/** A PeakReadout that warns: during the first 200 ms after construction its text is in the normal colour
    whatever the value (the first readings of a fresh meter are not trusted), afterwards in `warningColour`
    while the shown value exceeds the threshold of the current reference mode (0 or 1) by more than 0.01.
    A meter face that no screen of the product constructs.

    The time comes from an injected millisecond clock (JUCE's millisecond counter unless given); update()
    also repaints when only the colour changed, so an owner that calls it every tick sees the warning appear
    once the 200 ms have passed. Message thread only. */
class TimedPeakReadout : public PeakReadout
{
public:
    using Clock = std::function<juce::uint32()>;

    explicit TimedPeakReadout (Clock clock = [] { return juce::Time::getMillisecondCounter(); });

    /** The warning threshold of reference mode 0 or 1 (0 dB for both until set). */
    void setThreshold (int mode, float value);

    juce::Colour warningColour { 0xfffe8fb5 };

protected:
    juce::Colour currentTextColour() const override;

private:
    Clock clock;
    juce::uint32 startTime;
    float thresholds[2] = { 0.0f, 0.0f };
};
