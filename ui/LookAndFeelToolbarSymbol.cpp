#include "ui/LookAndFeelToolbarSymbol.h"

#include "ui/LookDrawing.h"

float LookAndFeelToolbarSymbol::glyphHeightFor (const juce::String& text)
{
    // Arrows (U+F060..U+F063), the up caret and the heart are drawn smaller; the down caret U+F0D7 is not.
    for (int small : { 0xf060, 0xf061, 0xf062, 0xf063, 0xf0d8, 0xf004 })
        if (text == lookdraw::glyphText (small))
            return 10.0f;
    if (text == lookdraw::glyphText (0xf27e))
        return 13.0f;
    return 12.4f;
}

void LookAndFeelToolbarSymbol::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool isDown)
{
    const float opacity = button.isEnabled() ? 1.0f : 0.5f;
    drawToggleBody (g, button, isDown, opacity);
    g.setFont (lookdraw::iconFont (glyphHeightFor (button.getButtonText()) * scale));
    drawShadowedButtonText (g, button, juce::Colour (0x99000000), opacity);
}
