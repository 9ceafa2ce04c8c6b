#pragma once

#include "ui/ScalableComp.h"

class ThumbnailComponent;

/** Lies over a ThumbnailComponent: a baseline per channel band, a time ruler whose ticks thin out as the
    pixels per second shrink, "mm:ss" labels of the side time, and optional bands of every other disc
    revolution. It draws into the area (leftMargin, 0, width - leftMargin, height - bottomMargin); labels and
    revolution bands go in the strip below.

    The page writes the public fields and repaints. Message thread only. */
class ThumbnailRulers : public ScalableComp
{
public:
    /** The thumbnail component is not owned and must outlive the rulers. */
    explicit ThumbnailRulers (ThumbnailComponent& thumbnailComponent);

    void paint (juce::Graphics&) override;

    /** The baseline and band areas, as paint uses them (empty without data). */
    std::vector<juce::Rectangle<float>> getBands() const;

    int leftMargin = 20;
    int bottomMargin = 20;
    double timeOffset = 0.0;        ///< seconds: the time of the first thumbnail sample
    double revolutionPeriod = -1.0; ///< seconds per revolution; bands only from minimumRevolutionPeriod on
    bool baselineAtBottom = false;
    double zoom = 1.0;
    double viewStart = 0.0;

    /** Shorter periods would mean thousands of bands per second: nothing the page shows. */
    static constexpr double minimumRevolutionPeriod = 0.1;

    static constexpr juce::uint32 baselineColour = 0xff808080;
    static constexpr juce::uint32 revolutionColour = 0xff303030;
    static constexpr juce::uint32 tickColour = 0x66808080;
    static constexpr juce::uint32 labelColour = 0xff808080;

private:
    ThumbnailComponent& thumbnailComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbnailRulers)
};
