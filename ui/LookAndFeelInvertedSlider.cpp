/*
 * Forwards rotary painting to drawRotaryBody, choosing the maximum as the arc's origin.
 */
#include "ui/LookAndFeelInvertedSlider.h"

void LookAndFeelInvertedSlider::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float, juce::Slider& slider)
{
    drawRotaryBody (g, x, y, width, height, slider, fromMaximum);
}
