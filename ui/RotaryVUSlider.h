#pragma once

#include "ui/BetterSlider.h"

/** A BetterSlider knob with a level ring: a band of `vuColour` on the rim from levelLow to levelHigh (0..1 of
    the dial's 264-degree sweep), drawn over the knob. The editor sets the levels every frame, so the ring's
    path is rebuilt only when they change and only the area of the rim that changed is repainted. Not cached
    to an image (the partial repaints are cheaper). Message thread only. */
class RotaryVUSlider : public BetterSlider
{
public:
    RotaryVUSlider();
    ~RotaryVUSlider() override;

    /** Clamps both to 0..1; the ring spans min (a, b) .. max (a, b). Equal levels show no ring. Does nothing
        when the span is unchanged. */
    void setLevels (float a, float b);
    float getLevelLow() const noexcept { return levelLow; }
    float getLevelHigh() const noexcept { return levelHigh; }

    /** The ring's fill; repaints when it changed. */
    void setVuColour (juce::Colour colour);
    /** The ring's inner edge lies at 1 - 0.12 x thickness of its radius; repaints. */
    void setRingThickness (float thickness);

    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

protected:
    /** The ring's square and the dial angle (radians) of a level. */
    virtual juce::Rectangle<float> getRingArea() const;
    virtual float angleOf (float level) const;

    /** Rebuilds the ring path and repaints the bounding boxes of the rim between the last painted and the
        current ends. */
    virtual void updateRing();

    void fillRing (juce::Graphics&);

    float ringThickness = 1.0f;
    juce::Colour vuColour { 0xffff0000 };
    float levelLow = 1.0f, levelHigh = 1.0f;
    float previousLow = 0.0f, previousHigh = 0.0f;
    juce::Path ringPath;

private:
    void repaintRimBetween (float fromLevel, float toLevel);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryVUSlider)
};
