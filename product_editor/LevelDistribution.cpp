/*
 * Keeps one share per whole dB and paints them as horizontal bars. setShare() and getShare() find
 * the array entry by subtracting lowestDb, so -70 is entry 0 and 20 is entry 90.
 */
#include "product_editor/LevelDistribution.h"

namespace
{
    constexpr float visibleShare = 0.01f;
}

LevelDistribution::LevelDistribution()
{
    setRange ((float) lowestDb, (float) highestDb);
}

void LevelDistribution::setShare (int dB, float share)
{
    if (dB < lowestDb || dB > highestDb)
        return;
    shares[(size_t) (dB - lowestDb)] = std::isnan (share) ? 0.0f : juce::jlimit (0.0f, 1.0f, share);
}

float LevelDistribution::getShare (int dB) const noexcept
{
    return dB < lowestDb || dB > highestDb ? 0.0f : shares[(size_t) (dB - lowestDb)];
}

juce::Rectangle<float> LevelDistribution::getRow (int dB) const noexcept
{
    const float ppd = getPixelsPerDb();
    const float gap = ppd > 2.0f ? 1.0f : 0.0f;
    return { contentArea.getX(), valueToY ((float) dB), contentArea.getWidth(), ppd - gap };
}

void LevelDistribution::paint (juce::Graphics& g)
{
    if (getPixelsPerDb() <= 0.0f)
        return;
    const int top = juce::jmin (highestDb, (int) std::floor (rangeUpper));
    // A row extends one dB down from its own y, so on a range of -70..20 the last row drawn is
    // -69; one at -70 would start at the bottom edge.
    const int bottom = juce::jmax (lowestDb, (int) std::ceil (rangeLower) + 1);
    for (int dB = top; dB >= bottom; --dB)
    {
        const float share = getShare (dB);
        if (share <= visibleShare)
            continue;
        g.setColour (barColour.withMultipliedBrightness (0.3f + 0.7f * share));
        g.fillRect (getRow (dB).withWidth (share * contentArea.getWidth()));
    }
}
