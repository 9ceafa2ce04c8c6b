#pragma once

#include "product_editor/GenericMeter.h"

/** A horizontal scale with tick marks and labels, one or two value markers on dark tracks, a faint band over
    the range each value has covered, and the caption, value and unit texts underneath.

    A value v lies at x = (v - scaleMin) x pixelsPerUnit + margin, pixelsPerUnit = (width - 2 margin) /
    (scaleMax - scaleMin); values beyond the scale put their marker's centre on its end. A scale with
    scaleMin == scaleMax draws no marks, labels, tracks or markers.

    Layout at scale s (margin = 18 s, markerWidth = 5 s, third = (width - 2 margin) / 3):
    | part | rectangle |
    |---|---|
    | tick area | (0, 3 s, width, 26 s) |
    | first track | (margin - trunc (markerWidth / 2 - 0.5), 3 s + 26 s + 4 s, width - 2 margin + markerWidth, barHeight s), or (barHeight / 2 - 1) s high when stereo |
    | second track | the same, 2 s below the first (stereo only) |
    | caption | (10 s, height - 24 s, third + 40 s, 20 s) |
    | value | (third + 30 s, height - 25 s, third + 50 s, 20 s) |
    | unit | (width - 10 s - third, height - 24 s, third, 20 s) |
    Value changes repaint only the track they move. Message thread only. */
class LinearMeter : public GenericMeter
{
public:
    /** Fifty bins and a timer that nothing starts or reads: kept as the meter's members only. */
    class Histogram : public juce::Timer
    {
    public:
        Histogram() { bins.fill (0); }
        void timerCallback() override {}
        std::array<int, 50> bins;
    };

    LinearMeter();
    ~LinearMeter() override;

    void setStereoValue (float first, float second) override;
    void setMonoValue (float value) override;
    void setStereoText (float first, float second) override;
    void setMonoText (float value) override;
    /** Lays out again and repaints both tracks (their heights change). */
    void setStereo (bool shouldBeStereo) override;
    /** Copies the marks and labels, sets the scale, restarts the held ranges with the next value change,
        rebuilds the marks and repaints. */
    void setScaleMarks (const juce::Array<float>& minorMarks, const juce::Array<float>& majorMarks, const juce::Array<float>& labelPositions,
                        const juce::StringArray& labelTexts, float min, float max) override;
    /** setScaleMarks with the range from the first and last marks (majors first, else minors). */
    void setScaleMarksAutoRange (const juce::Array<float>& minorMarks, const juce::Array<float>& majorMarks,
                                 const juce::Array<float>& labelPositions, const juce::StringArray& labelTexts) override;

    /** Hides the caption, value and unit labels. */
    void hideLabels();
    /** Track height in unscaled pixels (26 unless set); from the next layout on. */
    void setBarHeight (int unscaledHeight);
    void setShowRange (bool shouldShowRange);
    /** The markers' colour when no zones apply. */
    void setBarColour (juce::Colour colour) { barColour = colour; }

    float getScaleMin() const noexcept { return scaleMin; }
    float getScaleMax() const noexcept { return scaleMax; }
    juce::Rectangle<int> getFirstBar() const noexcept { return firstBar; }
    juce::Rectangle<int> getSecondBar() const noexcept { return secondBar; }
    float getMarkerWidth() const noexcept { return markerWidth; }
    int getMargin() const noexcept { return margin; }
    const juce::Path& getMajorTickPath() const noexcept { return majorTickPath; }
    const juce::Path& getMinorTickPath() const noexcept { return minorTickPath; }
    /** Where a value lies on the scale (unlimited); margin for a degenerate scale. */
    float xOf (float value) const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void rebuildScaleMarks();
    float pixelsPerUnit() const;
    void paintChannel (juce::Graphics&, juce::Colour, juce::Rectangle<int> bar, juce::Range<float> range, float value) const;

    bool showRange = true;
    int barHeight = 26;
    juce::Path majorTickPath, minorTickPath;
    float scaleMin = 0.0f, scaleMax = 0.0f;
    juce::Array<float> minorMarks, majorMarks, labelPositions;
    juce::StringArray labelTexts;
    float markerWidth = 2.0f;
    juce::Colour barColour { 0x00000000 };
    int margin = 0;
    juce::Rectangle<int> tickArea, firstBar, secondBar;
    Histogram firstHistogram, secondHistogram;
};
