#pragma once

#include "disc/MarkerSet.h"
#include "ui/ScalableComp.h"

#include <vector>

class PlayheadProgressBarTooltipOverlay;
class QuorvaneLabsAudioProcessor;

/** The active disc side's timeline, from its begin (0 s) to its length: track-marker sections as darker
    blocks (the one holding the play head in peach) and the play head as a peach line. A press or drag shows
    the tooltip overlay with the section under the mouse; a double-click moves the host's edit cursor to that
    section (REAPER only, with HostPlayHeadSync on).

    Times are seconds from the side's begin. Sections are rebuilt only by `setMarkers`: a new marker length
    changes the drawing at once but the hit test only when the markers are set again (the owner sets the
    marker length first, then the markers). Passive: the product editor pushes every value in.
    Message thread only. */
class PlayheadProgressBar : public ScalableComp
{
public:
    PlayheadProgressBar();
    ~PlayheadProgressBar() override;

    /** The overlay a press shows (not owned; hidden here). */
    void setTooltipOverlay (PlayheadProgressBarTooltipOverlay* overlay);
    /** The processor whose HostPlayHeadSync switch (parameter 0) and REAPER bridge the double-click uses. */
    void setProcessor (QuorvaneLabsAudioProcessor* processor);
    /** The side's begin in project seconds: a double-click seeks to the section's start plus this, since the
        host's edit cursor is in project time. */
    void setSideBegin (double projectSeconds);

    void setLength (double seconds);
    void setMarkerLength (double seconds);
    void setMarkers (const MarkerSet& markers);
    /** -1 when no side model is available (the line is then drawn out of sight). */
    void setPlayPosition (double seconds);

    /** Finds the marker and the content section holding the time; both -1 while the side is 1 s or shorter. */
    void hitTest (float seconds);
    using juce::Component::hitTest;

    int getMarkerSectionHit() const noexcept { return markerSectionHit; }
    int getContentSectionHit() const noexcept { return contentSectionHit; }
    /** Sections in seconds: x = start, width = duration, y = 0, height = 1. */
    const std::vector<juce::Rectangle<float>>& getMarkerSections() const noexcept { return markerSections; }
    const std::vector<juce::Rectangle<float>>& getContentSections() const noexcept { return contentSections; }
    /** A section in pixels (x and width times width / length, the full height); empty for an index out of
        range or a side of no length. */
    juce::Rectangle<float> getMarkerSectionBounds (int index) const;
    juce::Rectangle<float> getContentSectionBounds (int index) const;

    double getLength() const noexcept { return length; }
    double getMarkerLength() const noexcept { return markerLength; }
    double getPlayPosition() const noexcept { return playPosition; }
    const MarkerSet& getMarkers() const noexcept { return markers; }

    /** Sides of this length or shorter show only the background and hit nothing. */
    static constexpr double minimumLength = 1.0;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    void rebuildSections();
    juce::Rectangle<float> toPixels (const std::vector<juce::Rectangle<float>>& sections, int index) const;
    float secondsAt (const juce::MouseEvent&) const;
    void showTooltipAt (const juce::MouseEvent&);

    int markerSectionHit = -1;
    int contentSectionHit = -1;
    double playPosition = 0.0;
    double length = 0.0;
    double markerLength = 0.0;
    MarkerSet markers;
    std::vector<juce::Rectangle<float>> markerSections, contentSections;
    PlayheadProgressBarTooltipOverlay* tooltipOverlay = nullptr;
    QuorvaneLabsAudioProcessor* processor = nullptr;
    double sideBegin = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayheadProgressBar)
};
