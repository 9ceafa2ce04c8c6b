/*
 * Reuses the inherited letter drawing with B as the active letter.
 */
#include "ui/LookAndFeelToolbarBA.h"

void LookAndFeelToolbarBA::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool isDown)
{
    drawLetters (g, button, isDown, false);
}
