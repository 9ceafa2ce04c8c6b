/*
 * Draws captions and toggles with the icon font. Push buttons reuse the inherited caption drawing
 * and change just the font, while toggles draw a single centred glyph with no body behind it.
 */
#include "ui/LookAndFeelOverlaySymbol.h"

#include "ui/LookDrawing.h"

void LookAndFeelOverlaySymbol::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    drawButtonCaption (g, button, lookdraw::iconFont (11.0f * scale), isDown);
}

void LookAndFeelOverlaySymbol::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto text = button.getButtonText();
    float height = 11.0f;
    // The whole caption must equal one of these glyphs to get the smaller height; a glyph followed
    // by other text stays at 11.
    for (int small : { 0xf060, 0xf061, 0xf062, 0xf063, 0xf0d8 })
        if (text == lookdraw::glyphText (small))
            height = 10.0f;

    const int t = lookdraw::textInset (button.getHeight());
    const auto colour = lookdraw::colourOf (*this, button, button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    g.setFont (lookdraw::iconFont (height * scale));
    g.setColour (button.isEnabled() ? colour : colour.withMultipliedAlpha (0.5f));
    g.drawFittedText (text, 1, t, button.getWidth() - 2, button.getHeight() - 2 * t, juce::Justification::centred, 2);
}
