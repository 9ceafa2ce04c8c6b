#pragma once

#include "ui/ScalableComp.h"

class PlayheadProgressBar;

/** The white box above the side timeline that names the section under the last press: its kind and number
    (1-based, marker and content sections counted apart), start, end and duration, times side-relative in
    the "h:mm:ss.mmm" form. A marker section wins over a content section it overlaps; with no section hit it
    draws nothing.

    The owner places it 10 px (scaled) left of the bar and 76 px above its top, 530 x 78 px at scale 1.0, so
    its pointer's tip, on its bottom edge, touches the bar at the section's centre. Starts hidden; takes no
    clicks. Message thread only. */
class PlayheadProgressBarTooltipOverlay : public ScalableComp
{
public:
    PlayheadProgressBarTooltipOverlay();

    void setProgressBar (PlayheadProgressBar* bar);

    void paint (juce::Graphics&) override;

    static constexpr juce::uint32 boxColour = 0xffffffff, valueColour = 0xff000000;

private:
    PlayheadProgressBar* progressBar = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayheadProgressBarTooltipOverlay)
};
