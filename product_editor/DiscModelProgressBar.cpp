/*
 * Paints a strip of coloured columns from a list of segment states that it reads afresh at each
 * paint.
 */
#include "product_editor/DiscModelProgressBar.h"

#include "ui/Palette.h"

DiscModelProgressBar::DiscModelProgressBar()
{
    setInterceptsMouseClicks (false, false);
}

// Only the pointer is kept, so the vector must outlive its use here, and changing its contents
// does not by itself repaint the strip.
void DiscModelProgressBar::setSegmentStates (const std::vector<int>* states)
{
    segmentStates = states;
    repaint();
}

void DiscModelProgressBar::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.setColour (juce::Colour (backgroundColour));
    g.fillRect (0, 0, W, H);
    if (segmentStates == nullptr || segmentStates->empty() || H <= 0)
        return;

    const bool faded = ! isEnabled();
    for (size_t i = 0; i < segmentStates->size(); ++i)
    {
        const int state = (*segmentStates)[i];
        if (state == 0)
            continue;
        // Any non-zero state other than 2 is drawn pink.
        auto colour = state == 2 ? Palette::skyBlue : Palette::pink;
        if (faded)
            colour = colour.withAlpha (disabledAlpha);
        // Whole-pixel column edges, so neighbouring columns meet without a seam; entries past the 120th
        // lie right of the strip and are clipped.
        const auto left = (int) ((juce::int64) i * W / numSegments), right = (int) ((juce::int64) (i + 1) * W / numSegments);
        g.setColour (colour);
        // On a strip narrower than its segment count some columns round to zero width; the minimum
        // of one pixel keeps them visible.
        g.fillRect (left, 0, juce::jmax (1, right - left), H);
    }
}
