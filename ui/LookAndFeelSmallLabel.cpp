/*
 * Hands label painting to the shared bold-label helper, passing scaled sizes.
 */
#include "ui/LookAndFeelSmallLabel.h"

#include "ui/LookDrawing.h"

void LookAndFeelSmallLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    lookdraw::drawBoldLabel (g, *this, label, 15.0f * scale, scale, true, true, 0.75f);
}
