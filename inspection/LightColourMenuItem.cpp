/*
 * Draws one light-colour preset as two dots and a name, all sized from the component's height.
 */
#include "inspection/LightColourMenuItem.h"
#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

void LightColourMenuItem::setPreset (const juce::String& newName, juce::Colour newColourA, juce::Colour newColourB)
{
    name = newName;
    colourA = newColourA;
    colourB = newColourB;
    repaint();
}

void LightColourMenuItem::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    if (h <= 0.0f)
        return;

    g.setColour (colourA);
    // At a height of 40 the dots are 20 wide, starting at 0 and 30, and the name starts at 60 on
    // baseline 30.
    g.fillEllipse (0.0f, h / 4.0f, h / 2.0f, h / 2.0f);
    g.setColour (colourB);
    g.fillEllipse (0.75f * h, h / 4.0f, h / 2.0f, h / 2.0f);

    juce::GlyphArrangement text;
    text.addLineOfText (EmbeddedFonts::getSemiBoldFont (h / 2.0f), name, 1.5f * h, 0.75f * h);
    g.setColour (Palette::white);
    text.draw (g);
}
