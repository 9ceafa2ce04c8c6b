/*
 * Turns the first meter channel into a short peak text and draws it above a caption. update()
 * formats the value and asks for a repaint when text or colour differ from the last pair it
 * stored; paint() formats again instead of using that pair, so a repaint from another cause shows
 * the current value. The reference settings request no repaint themselves and become visible
 * through update().
 */
#include "product_editor/PeakReadout.h"

#include "product_editor/ScaledPixels.h"
#include "ui/EmbeddedFonts.h"

namespace
{
    constexpr float stripHeight = 24.0f, stripInsetX = 7.0f, stripInsetY = 3.0f, valueFontHeight = 24.0f, captionFontHeight = 13.0f,
                    captionFromBottom = 31.0f, captionHeight = 16.0f, silence = -160.0f;
}

PeakReadout::PeakReadout() = default;

void PeakReadout::setCaption (const juce::String& text)
{
    if (caption == text)
        return;
    caption = text;
    repaint();
}

float PeakReadout::getShownValue() const noexcept
{
    return getValue (0) - (referenceMode == 1 ? referenceValue : 0.0f);
}

juce::String PeakReadout::formatText() const
{
    const float value = getValue (0);
    // The negated test also sends NaN to "...", and it looks at the raw value, so a reference
    // cannot turn silence into a number.
    if (! (value > silence))
        return "...";
    const juce::String text (getShownValue(), 1);
    // Rounding to one decimal turns -0.04 into "-0.0", which would show a sign on a zero.
    return text == "-0.0" ? juce::String ("0.0") : text;
}

juce::Rectangle<int> PeakReadout::getStripRepaintArea() const
{
    const auto s = scale;
    return { scaledPx (stripInsetX, s), scaledPx (stripInsetY, s), getWidth() - 2 * scaledPx (stripInsetX, s),
             scaledPx (stripHeight, s) - 2 * scaledPx (stripInsetY, s) };
}

void PeakReadout::update()
{
    const auto text = formatText();
    const auto colour = currentTextColour();
    if (text == shownText && colour == shownColour)
        return;
    shownText = text;
    shownColour = colour;
    repaint (getStripRepaintArea());
}

void PeakReadout::paint (juce::Graphics& g)
{
    const auto s = scale;
    g.setColour (currentTextColour());
    g.setFont (EmbeddedFonts::getBoldFont (valueFontHeight * s));
    g.drawText (formatText(), 0, 0, getWidth(), scaledPx (stripHeight, s), juce::Justification::centred, false);

    g.setColour (captionColour);
    g.setFont (EmbeddedFonts::getBoldFont (captionFontHeight * s));
    g.drawText (caption, 0, getHeight() - scaledPx (captionFromBottom, s), getWidth(), scaledPx (captionHeight, s), juce::Justification::centred,
                false);
}
