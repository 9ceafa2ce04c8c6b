/*
 * Paints the two-letter toggle for either active state: the body first, then each letter's shadow
 * followed by the letter itself, so that later draws lie on top.
 */
#include "ui/LookAndFeelToolbarAB.h"

#include "ui/LookDrawing.h"

void LookAndFeelToolbarAB::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool isDown)
{
    drawLetters (g, button, isDown, true);
}

void LookAndFeelToolbarAB::drawLetters (juce::Graphics& g, juce::ToggleButton& button, bool isDown, bool aIsActive)
{
    const bool enabled = button.isEnabled();
    const float opacity = enabled ? 1.0f : 0.5f;
    drawToggleBody (g, button, isDown, opacity);
    g.setFont (14.0f * scale);

    const int w = button.getWidth(), h = button.getHeight();
    const int t = lookdraw::textInset (h);
    // Truncated to whole pixels: at scale 1 the shift is 5, so the box of A starts at x = -4 and
    // that of B at 6.
    const int d = (int) (5.5f * scale);
    const auto letter = [&] (const char* text, int x, int y, juce::Colour colour)
    {
        g.setColour (colour.withMultipliedAlpha (opacity));
        g.drawFittedText (text, x, y, w - 2, h - 2 * t, juce::Justification::centred, 2);
    };

    const juce::Colour shadow (0x55000000);
    // When disabled, the letters are halved here and again in letter, so white ends near a quarter
    // alpha; the shadow is halved only once.
    const auto bright = enabled ? juce::Colours::white : juce::Colours::white.withMultipliedAlpha (0.5f);
    const auto dim = enabled ? juce::Colours::white.withAlpha ((juce::uint8) 127) : juce::Colours::white.withAlpha ((juce::uint8) 127).withMultipliedAlpha (0.5f);

    letter ("A", (aIsActive ? 2 : 1) - d, t + 1, shadow);
    letter ("A", 1 - d, t, aIsActive ? bright : dim);
    letter ("B", 2 + d, t + 1, shadow);
    letter ("B", 1 + d, t, aIsActive ? dim : bright);
}
