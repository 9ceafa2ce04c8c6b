#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A tick scale for a knob's dial: small ticks over the sweep, large ticks at both ends and at an optional
    marker value. Every BetterSlider owns one and keeps its range, scale and layout current; the product shows
    none of them (no owner adds the ruler as a child), but the knobs' markers and tick counts are set on it.

    Angles are degrees, 0 at twelve o'clock, clockwise. The dial is the square at the top of the component,
    centred horizontally. Takes no mouse clicks; paints into a cached image. Message thread only. */
class RotaryRuler : public juce::Component
{
public:
    RotaryRuler();
    ~RotaryRuler() override;

    /** The value to mark, in the ruler's range; -1 (or anything not above 0) marks nothing. Repaints when it
        changed. */
    void setMarker (float value);
    float getMarker() const noexcept { return marker; }

    /** Intervals between the two end ticks (48 until set). */
    void setTickCount (int count);
    int getTickCount() const noexcept { return tickCount; }

    /** 0: ticks fade in from the left; 1: fade out towards the right; other modes: flat colours. */
    void setColourMode (int mode);
    int getColourMode() const noexcept { return colourMode; }

    /** The range the marker is given in; repaints when either end changed. */
    void setRange (float minimum, float maximum);
    float getRangeMin() const noexcept { return rangeMin; }
    float getRangeMax() const noexcept { return rangeMax; }

    /** Stores the UI scale and recomputes the dial. */
    void setScale (float s);
    float getScale() const noexcept { return scale; }

    juce::Rectangle<float> getDialArea() const noexcept { return dialArea; }

    static constexpr float startAngle = -132.0f, sweepAngle = 264.0f;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void updateDialArea();

    float marker = -1.0f;
    float rangeMin = 0.0f, rangeMax = 1.0f;
    int tickCount = 48;
    float scale = 1.0f;
    juce::Colour tickColour { 0xddffffff }, shadowColour { 0x55000000 };
    int colourMode = 0;
    juce::Rectangle<float> dialArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryRuler)
};
