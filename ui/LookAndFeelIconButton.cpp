/*
 * Lays out and paints an icon and a caption, each up to twice: a shadow pass, then the main pass.
 * drawButtonText sets the colour before each call to the virtual drawIcon, so an override that
 * sets its own colour would lose the difference between the passes. Overrides can hand their path
 * to fillIcon.
 */
#include "ui/LookAndFeelIconButton.h"

#include "ui/EmbeddedFonts.h"
#include "ui/LookDrawing.h"
#include "ui/Palette.h"

void LookAndFeelIconButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown)
{
    const float s = scale;
    const int w = button.getWidth(), h = button.getHeight();
    const bool on = button.getToggleState();
    const auto text = button.getButtonText();

    const int dy = isDown ? (int) (1.5f * s) : 0;
    // At scale 1 and height 40 the inset is 9 and the side 22, so the main icon area is 14 wide
    // and 16 high.
    const int inset = (int) (9.5f * s);
    const int side = h - 2 * inset;
    const int iconW = side - (int) (8.5f * s);

    const int captionX = (int) (1.5f * s) + (int) (40.5f * s);
    const int captionY = dy + (int) (1.5f * s);
    const int captionW = w - (int) (36.5f * s);
    const int captionH = h - (int) (8.5f * s);

    if (! on && ! isDown && (! isHighlighted || ! button.isEnabled()))
    {
        g.setColour (lookdraw::alphaForced (Palette::black, 38));
        // The shadow icon is one pixel lower and right, and taller than the main one.
        drawIcon (g, { inset + 1, dy + inset + 1, iconW, side - (int) (4.5f * s) });
        g.setFont (EmbeddedFonts::getBoldFont (15.0f * s));
        g.drawFittedText (text, captionX + 1, captionY + 1, captionW, captionH, juce::Justification::left, 2, 0.0f);
    }

    if (on || isDown)
        g.setColour (lookdraw::alphaForced (lookdraw::colourOf (*this, button, juce::TextButton::textColourOnId), 255));
    else
        g.setColour (lookdraw::alphaForced (lookdraw::colourOf (*this, button, juce::TextButton::textColourOffId), isHighlighted ? 230 : 89));

    drawIcon (g, { inset, dy + inset, iconW, side - (int) (6.5f * s) });
    // Set again because the shadow branch, which also sets it, may have been skipped.
    g.setFont (EmbeddedFonts::getBoldFont (15.0f * s));
    g.drawFittedText (text, captionX, captionY, captionW, captionH, juce::Justification::left, 2, 0.0f);
}

void LookAndFeelIconButton::drawIcon (juce::Graphics&, juce::Rectangle<int>) {}

void LookAndFeelIconButton::fillIcon (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<int> area)
{
    // Low buttons reach this: at scale 1, height 24 leaves an icon width of -2, and no icon is
    // drawn.
    if (area.isEmpty())
        return;
    g.fillPath (icon, icon.getTransformToScaleToFit (area.toFloat(), true, juce::Justification::centred));
}
