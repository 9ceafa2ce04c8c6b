/*
 * Hands label painting to lookdraw::drawBoldLabel at 100 times the current scale.
 */
#include "ui/LookAndFeelHugeLabel.h"

#include "ui/LookDrawing.h"

void LookAndFeelHugeLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    lookdraw::drawBoldLabel (g, *this, label, 100.0f * scale, scale, false, false, 1.0f);
}
