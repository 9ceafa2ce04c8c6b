#pragma once

#include "ui/RotaryVUSlider.h"

/** The product's knob: a RotaryVUSlider whose ring runs over -140..+140 degrees on the square at the top of
    the component (width x width) and is painted with the body under the slider's children (the value box
    stays readable over it). Its ruler covers the whole component but, like every ruler, is not shown.
    Message thread only. */
class RotaryVUSlider2 : public RotaryVUSlider
{
public:
    RotaryVUSlider2();
    ~RotaryVUSlider2() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;

protected:
    juce::Rectangle<float> getRingArea() const override;
    float angleOf (float level) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryVUSlider2)
};
