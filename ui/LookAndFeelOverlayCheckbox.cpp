/*
 * Draws the tick box as a bevelled button shape with a check glyph on top, using the text-field
 * colours with the same dark grey for editor and label text.
 */
#include "ui/LookAndFeelOverlayCheckbox.h"

#include "ui/EmbeddedFonts.h"

LookAndFeelOverlayCheckbox::LookAndFeelOverlayCheckbox()
{
    applyTextFieldColours (juce::Colour (0xff111111), juce::Colour (0xff111111));
}

void LookAndFeelOverlayCheckbox::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                                              bool, bool isHighlighted, bool isDown)
{
    const float s = scale;
    // The enabled state comes from the component, not from the unnamed parameter.
    const bool enabled = component.isEnabled();
    const float y0 = y + 3.0f;
    drawButtonShape (g, x, y0, w, h, isHighlighted, isDown, enabled);

    if (ticked)
    {
        // The check mark is larger than the box area, so it is centred in an enlarged one.
        const float opacity = enabled ? 1.0f : 0.5f;
        // Ten scaled pixels are added on each side, keeping the centre: at scale 1 a 16 x 16 box
        // gives 36 x 36.
        const juce::Rectangle<float> area (x - 10.0f * s, y0 - 10.0f * s, w + 20.0f * s, h + 20.0f * s);
        g.setColour (juce::Colour (0x22000000).withMultipliedAlpha (opacity));
        drawIconGlyph (g, 0xf00c, 13.0f * s, area.translated (2.0f, -1.0f));
        g.setColour (juce::Colours::black.withMultipliedAlpha (opacity));
        drawIconGlyph (g, 0xf00c, 13.0f * s, area.translated (1.0f, -2.0f));
    }
}
