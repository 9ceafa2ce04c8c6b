#pragma once

#include "product_editor/MeterBackground.h"
#include "ui/LookAndFeelCustom.h"

/** The mode panel behind a gain-reduction meter: a recessed panel (dimmed while not active) with a "-" hint
    in its upper part while the pointer is in the upper half and a step back is possible, and a "+" in its
    lower part for a step forward. Buffered to an image; hover changes repaint only the two hint areas.
    The hints are transparent until `hintColour` is set. Message thread only. */
class GRMeterBackground : public MeterBackground
{
public:
    GRMeterBackground();
    ~GRMeterBackground() override;

    /** Writes the scale into the panel's look, then relays out only when it changed. */
    void setScale (float s) override;

    bool isUpperHintShown() const noexcept { return upperHint; }
    bool isLowerHintShown() const noexcept { return lowerHint; }
    juce::Rectangle<int> getUpperHintArea() const;
    juce::Rectangle<int> getLowerHintArea() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    juce::Colour hintColour { 0x00000000 };

private:
    void refreshHints (juce::Point<int> position);

    LookAndFeelCustom panelLook;
    bool upperHint = false, lowerHint = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GRMeterBackground)
};
