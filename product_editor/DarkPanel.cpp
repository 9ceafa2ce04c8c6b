/*
 * Paints nested rounded rectangles from the outside in, each covering all but the rim of the one
 * before, then the caption over them.
 */
#include "product_editor/DarkPanel.h"

#include "product_editor/ScaledPixels.h"
#include "ui/EmbeddedFonts.h"

namespace
{
    constexpr float corner = 5.0f, captionFromBottom = 17.0f, captionHeight = 16.0f, captionFontHeight = 11.5f;
    const juce::uint32 layers[] = { 0xff343434, 0xff303030, 0xff151515 };
}

void DarkPanel::setCaption (const juce::String& text)
{
    if (caption == text)
        return;
    caption = text;
    repaint();
}

void DarkPanel::paint (juce::Graphics& g)
{
    const auto s = scale;
    auto area = getLocalBounds().toFloat();
    for (const auto colour : layers)
    {
        // A very small panel runs out of area before the last layer.
        if (area.isEmpty())
            break;
        g.setColour (juce::Colour (colour));
        g.fillRoundedRectangle (area, corner * s);
        // The inset is not scaled, so rims stay one pixel wide at any scale: 100 x 40 becomes 98 x
        // 38.
        area = area.reduced (1.0f);
    }
    g.setColour (juce::Colour (0xfff2f2f2));
    g.setFont (EmbeddedFonts::getBoldFont (captionFontHeight * s));
    g.drawText (caption, 0, getHeight() - scaledPx (captionFromBottom, s), getWidth(), scaledPx (captionHeight, s),
                juce::Justification::centred, false);
}
