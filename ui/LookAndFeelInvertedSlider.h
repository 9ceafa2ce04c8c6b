#pragma once

#include "ui/LookAndFeelCustom.h"

/** The main look with rotary sliders whose value arc runs from the maximum end of the travel (+140 degrees)
    to the value: it shows the travel above the value, and none at 1. The knob is
    LookAndFeelCustom::drawRotaryBody; JUCE's position and angle arguments are not used (the body reads the
    slider's normalised value). Message thread only. */
class LookAndFeelInvertedSlider : public LookAndFeelCustom
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;
};
