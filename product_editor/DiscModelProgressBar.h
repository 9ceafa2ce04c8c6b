#pragma once

#include "ui/ScalableComp.h"

#include <vector>

/** The thin strip under the disc-map button: one column per segment of the side's disc map, known
    segments sky blue, outdated ones pink, unknown ones left in the background; faded while the strip (or a
    parent) is disabled. The 120 columns share the strip's width: one pixel each at its 120 px of scale 1.0,
    one or two pixels at the wider strips of 1.25 and 1.5. Takes no clicks (the editor handles a
    double-click on its area). Message thread only. */
class DiscModelProgressBar : public ScalableComp
{
public:
    DiscModelProgressBar();

    /** The owner's segment states (0 unknown, 1 outdated, 2 known; not copied, may be null); the owner calls
        this when an entry changed. */
    void setSegmentStates (const std::vector<int>* states);

    void paint (juce::Graphics&) override;

    static constexpr int numSegments = 120;
    static constexpr juce::uint32 backgroundColour = 0xff444444;
    static constexpr juce::uint8 disabledAlpha = 0x4c;

private:
    const std::vector<int>* segmentStates = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiscModelProgressBar)
};
