/*
 * Draws a colour scale's legend as up to three rows, each a swatch with a right-aligned caption.
 * setLegend stores the colours and captions and asks for a repaint; paint then has getRows work
 * out which rows apply, so the choice of rows follows the current captions on each paint.
 */
#include "inspection/InspectionPage.h"

#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

namespace
{
    constexpr float fontHeight = 15.0f, swatchX = 4.0f, swatchWidth = 8.0f, swatchHeight = 14.0f;
    constexpr float rowY[] = { 10.0f, 32.0f, 54.0f };
    constexpr float textX = 10.0f, textRaise = 4.0f, textMargin = 14.0f, textHeight = 20.0f;
    constexpr double lightenFactor = 0.6666667;

    int R (float v, float s) { return (int) (v * s + 0.5f); }
}

InspectionPage::LegendBox::LegendBox()
{
    heatScale.low = heatScale.mid = heatScale.high = Palette::paperWhite;
}

void InspectionPage::LegendBox::setLegend (const HeatScale& s, const juce::String& upper, const juce::String& middle, const juce::String& lower)
{
    heatScale = s;
    upperText = upper;
    middleText = middle;
    lowerText = lower;
    repaint();
}

juce::Colour InspectionPage::LegendBox::lightened (juce::Colour c) noexcept
{
    // Moves a channel a third of the way to 255 and cuts off the fraction: 100 gives 255 - 155 *
    // 0.6666667 = 151.67, so 151. Alpha is passed on as it is.
    auto channel = [] (juce::uint8 b) { return (juce::uint8) (int) (255.0 - (255.0 - (double) b) * lightenFactor); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

std::vector<InspectionPage::LegendBox::Row> InspectionPage::LegendBox::getRows() const
{
    const Row high { heatScale.high, upperText }, mid { lightened (heatScale.mid), middleText }, low { heatScale.low, lowerText };
    // An empty lower caption is tested first, so with both outer captions empty the rows are high
    // and mid. No case gives more than three rows, the number rowY has places for.
    if (lowerText.isEmpty())
        return { high, mid };
    if (upperText.isNotEmpty())
        return { high, mid, low };
    return { mid, low };
}

void InspectionPage::LegendBox::paint (juce::Graphics& g)
{
    const float s = scale;
    const auto rows = getRows();
    std::vector<juce::Rectangle<float>> swatches;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        swatches.emplace_back (swatchX * s, rowY[i] * s, swatchWidth * s, swatchHeight * s);
        g.setColour (rows[i].colour);
        g.fillRect (swatches.back());
    }
    g.setFont (EmbeddedFonts::getBoldFont (fontHeight * s));
    g.setColour (Palette::white);
    for (size_t i = 0; i < rows.size(); ++i)
        g.drawText (rows[i].text, R (textX, s), (int) (rowY[i] * s) - R (textRaise, s), getWidth() - R (textMargin, s), R (textHeight, s),
                    juce::Justification::centredRight, true);
    // The outlines go on last, over fills and text.
    g.setColour (Palette::grey);
    for (auto& swatch : swatches)
        g.drawRect (swatch, 1.0f);
}
