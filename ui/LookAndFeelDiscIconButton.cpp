#include "ui/LookAndFeelDiscIconButton.h"

void LookAndFeelDiscIconButton::drawIcon (juce::Graphics& g, juce::Rectangle<int> area)
{
    fillIcon (g, getIcon(), area);
}

const juce::Path& LookAndFeelDiscIconButton::getIcon()
{
    static const juce::Path icon = []
    {
        constexpr float size = 547.74f;
        const juce::Point<float> centre (size * 0.5f, size * 0.5f);
        const auto circle = [&] (float diameter) { return juce::Rectangle<float> (diameter, diameter).withCentre (centre); };

        // Nested shapes alternate between filled and empty: the disc, the gap around the label, the label, the
        // centre hole of a single.
        juce::Path p;
        p.setUsingNonZeroWinding (false);
        for (float diameter : { size, 173.0f, 143.0f, 90.0f })
            p.addEllipse (circle (diameter));

        // Two light bands in the upper-right quadrant, cut out of the grooves.
        const auto band = [&] (float outer, float width, float fromDegrees, float toDegrees)
        {
            p.addPieSegment (circle (outer), juce::degreesToRadians (fromDegrees), juce::degreesToRadians (toDegrees), (outer - width) / outer);
        };
        band (440.0f, 22.0f, 22.0f, 68.0f);
        band (360.0f, 18.0f, 28.0f, 62.0f);
        return p;
    }();
    return icon;
}
