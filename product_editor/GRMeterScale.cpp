#include "product_editor/GRMeterScale.h"

#include "product_editor/ScaledPixels.h"
#include "ui/EmbeddedFonts.h"

namespace
{
    constexpr float minorMarkWidth = 2.0f, majorMarkWidth = 3.0f, labelRightSpace = 8.0f, baselineDrop = 4.0f, fontHeight = 14.0f,
                    labelledRowHeight = 14.0f, wideSpare = 30.0f, mediumSpare = 10.0f, sparseRowHeight = 4.0f;
}

void GRMeterScale::paint (juce::Graphics& g)
{
    if (! isVisible())
        return;
    const float ppd = contentArea.getHeight() / rangeSpan;
    if (! std::isfinite (ppd) || ppd <= 0.0f)
        return;

    const auto s = scale;
    const int height = getHeight();
    const float width = (float) getWidth();
    // One row per pixel at most: rows closer than that would only repeat each other.
    const int rows = juce::jmin ((int) ((float) height / ppd + 1.0f), height + 1);
    const int rowStep = (int) ppd, rowTop = (int) insetTop;

    const int spanDb = (int) rangeSpan;
    int labelEvery = spanDb % 3 == 0 ? 3 : (spanDb % 2 == 0 ? 2 : 1);
    int subMarks = 0;
    if (ppd < labelledRowHeight * s)
        labelEvery *= 2;
    else
    {
        const float spare = ppd - labelledRowHeight * s;
        subMarks = spare > (float) scaledPx (wideSpare, s) ? 4 : (spare > (float) scaledPx (mediumSpare, s) ? 2 : 0);
    }

    g.setFont (EmbeddedFonts::getRegularFont (fontHeight * s));
    const int labelX = getWidth() - scaledPx (labelRightSpace, s);
    for (int i = 0; i < rows; ++i)
    {
        const int y = rowStep * i + rowTop;

        g.setColour (textColour.withAlpha ((juce::uint8) 0x7f));
        for (int k = 0; k < subMarks; ++k)
            g.drawRect (juce::Rectangle<float> (width - minorMarkWidth * s, (float) (y + k * (int) (ppd / (float) subMarks)), minorMarkWidth * s, s),
                        1.0f);

        g.setColour (textColour);
        if (i % labelEvery == 0)
        {
            if (scaledPx (baselineDrop, s) + y < height)
            {
                const float db = rangeUpper - (float) i;
                g.drawSingleLineText (juce::String (juce::roundToInt (db)), labelX, (int) (baselineDrop * s + (float) y), juce::Justification::right);
            }
            g.drawRect (juce::Rectangle<float> (width - majorMarkWidth * s, (float) y, majorMarkWidth * s, s), 1.0f);
        }
        else if (ppd >= sparseRowHeight * s || i % 2 == 0)
            g.drawRect (juce::Rectangle<float> (width - minorMarkWidth * s, (float) y, minorMarkWidth * s, s), 1.0f);
    }
}
