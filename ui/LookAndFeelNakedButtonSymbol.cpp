/*
 * Draws the caption in the icon font instead of the text font, inside the caption area inherited
 * from the naked look; a 24 pixel high button gets size 20.
 */
#include "ui/LookAndFeelNakedButtonSymbol.h"

#include "ui/LookDrawing.h"

void LookAndFeelNakedButtonSymbol::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown)
{
    g.setFont (lookdraw::iconFont ((float) button.getHeight() / 1.2f));
    const int colourId = isHighlighted || isDown ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour (lookdraw::colourOf (*this, button, colourId));
    g.drawFittedText (button.getButtonText(), captionArea (button), juce::Justification::right, 2, 0.0f);
}
