/*
 * Hands label painting to lookdraw::drawBoldLabel at 17 times the current scale.
 */
#include "ui/LookAndFeelLargeLabel.h"

#include "ui/LookDrawing.h"

void LookAndFeelLargeLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    lookdraw::drawBoldLabel (g, *this, label, 17.0f * scale, scale, false, true, 1.0f);
}
