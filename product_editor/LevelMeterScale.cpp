/*
 * Paints a dB ruler whose positions derive from the content height divided by the range span,
 * counted down from the top inset. Minor marks are drawn first, then the labels with their major
 * marks over them.
 */
#include "product_editor/LevelMeterScale.h"

#include "product_editor/ScaledPixels.h"
#include "ui/EmbeddedFonts.h"

namespace
{
    constexpr float verticalInset = 10.0f, minorMarkWidth = 2.0f, majorMarkWidth = 3.0f, labelRightSpace = 8.0f, baselineDrop = 4.0f,
                    fontHeight = 14.0f;
}

LevelMeterScale::LevelMeterScale()
{
    setInsets (0.0f, verticalInset * scale, 0.0f, verticalInset * scale);
    setRange (-36.0f, 6.0f);
}

void LevelMeterScale::paint (juce::Graphics& g)
{
    if (! isVisible())
        return;
    const float ppd = contentArea.getHeight() / rangeSpan;
    if (! std::isfinite (ppd) || ppd <= 0.0f)
        return;

    const auto s = scale;
    const float width = (float) getWidth();
    const float top = insetTop;

    // Wide ranges get a minor mark every second dB.
    const int step = (rangeLower == -52.0f || rangeLower == -60.0f || rangeLower == -70.0f || rangeLower == -80.0f) ? 2 : 1;
    // The loop ends one dB short of the bottom of the range: for -36..6 at step 1 the marks run
    // from 6 down to -35.
    g.setColour (textColour.withMultipliedBrightness (0.3f));
    for (int i = 0; i <= (int) rangeSpan - 1; i += step)
        g.drawRect (juce::Rectangle<float> (width - minorMarkWidth * s, (float) (int) ((float) i * ppd + 0.5f + top), minorMarkWidth * s, s), 1.0f);

    g.setFont (EmbeddedFonts::getSemiBoldFont (fontHeight * s));
    const int labelX = getWidth() - scaledPx (labelRightSpace, s);
    for (int d = (int) std::ceil (rangeLower); d <= (int) std::floor (rangeUpper); ++d)
    {
        // Labels fall on multiples of labelStep counted from 0, not from an end of the range: a
        // step of 5 on -36..6 labels -35, -30 and so on up to 5.
        if (d % labelStep != 0)
            continue;
        const int y = (int) (top + (rangeUpper - (float) d) * ppd + 0.5f);
        g.setColour (textColour);
        g.drawSingleLineText (juce::String (d), labelX, y + scaledPx (baselineDrop, s), juce::Justification::right);
        g.setColour (textColour.withMultipliedBrightness (0.9f));
        g.drawRect (juce::Rectangle<float> (width - majorMarkWidth * s, (float) y, majorMarkWidth * s, s), 1.0f);
    }
}
