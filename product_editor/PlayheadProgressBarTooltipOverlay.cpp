/*
 * Paints a box that describes the section hit on the progress bar. It keeps no section data: while
 * painting it pulls the hit indices from the bar, then the section in seconds for the text and in
 * pixels for the position, so the bar has to run its hit test before it asks for a repaint.
 * Without a bar or a hit, nothing is drawn.
 */
#include "product_editor/PlayheadProgressBarTooltipOverlay.h"

#include "disc/TimeText.h"
#include "product_editor/PlayheadProgressBar.h"
#include "product_editor/ScaledPixels.h"
#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

namespace
{
    constexpr float boxWidth = 168.0f, boxHeight = 72.0f, cornerSize = 3.0f;
    // The bar lies this far right of the overlay's left edge, so a section's centre m (bar pixels) is at
    // m + barOffset here.
    constexpr float barOffset = 10.0f;
    // The pointer: its base 3 px above the box's bottom, at least 5 px in from the box's sides and 4 px
    // either side of the tip, which sits on the overlay's bottom edge.
    constexpr float pointerBaseLift = 3.0f, pointerInset = 5.0f, pointerLeft = 6.0f, pointerRight = 14.0f, pointerTip = 78.0f;
    constexpr float textInset = 8.0f, fontHeight = 16.0f;
}

PlayheadProgressBarTooltipOverlay::PlayheadProgressBarTooltipOverlay()
{
    // The overlay reaches over the bar's top edge, so it lets presses there through to the bar.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

void PlayheadProgressBarTooltipOverlay::setProgressBar (PlayheadProgressBar* bar)
{
    progressBar = bar;
}

void PlayheadProgressBarTooltipOverlay::paint (juce::Graphics& g)
{
    if (progressBar == nullptr)
        return;

    const int markerHit = progressBar->getMarkerSectionHit(), contentHit = progressBar->getContentSectionHit();
    const bool isMarker = markerHit >= 0;
    if (! isMarker && contentHit < 0)
        return;

    const int index = isMarker ? markerHit : contentHit;
    const auto section = isMarker ? progressBar->getMarkerSections()[(size_t) index] : progressBar->getContentSections()[(size_t) index];
    const auto pixels = isMarker ? progressBar->getMarkerSectionBounds (index) : progressBar->getContentSectionBounds (index);

    const float s = scale;
    const auto n = [s] (float v) { return (float) scaledPx (v, s); };
    const float bw = n (boxWidth), bh = boxHeight * s;
    const float m = pixels.getX() + pixels.getWidth() * 0.5f;
    // The box is centred over the section, then kept inside the overlay. At scale 1.0 and 530 px
    // wide, m = 20 gives 20 - 84 + 10 = -54, held at 0, and m = 500 gives 426, held at 362.
    const float bx = juce::jmax (0.0f, juce::jmin (m - bw * 0.5f + n (barOffset), (float) getWidth() - bw));

    g.setColour (juce::Colour (boxColour));
    g.fillRoundedRectangle (bx, 0.0f, bw, bh, cornerSize * s);
    juce::Path pointer;
    // At scale 1.0 the base lies at y = 69, inside the 72 px box, so the two shapes join without a
    // seam. The tip follows the section even when the box is held at an edge.
    pointer.addTriangle (juce::jmax (bx + n (pointerInset), m + n (pointerLeft)), bh - n (pointerBaseLift),
                         juce::jmin (bx + bw - n (pointerInset), m + n (pointerRight)), bh - n (pointerBaseLift),
                         m + n (barOffset), n (pointerTip));
    g.fillPath (pointer);

    const double start = section.getX(), width = section.getWidth();
    // A marker's duration comes from the bar's own double, not from the float width kept in the
    // section.
    const double duration = isMarker ? progressBar->getMarkerLength() : width;
    // Labels and values are two texts drawn over the same area, one flush left and one flush
    // right, so both need the same number of line breaks for the rows to pair up.
    const juce::String labels = juce::String (isMarker ? "Marker Section\n" : "Content Section\n") + "Start: \n" + "End: \n" + "Duration: \n";
    const juce::String values = juce::String (index + 1) + "\n" + formatTimeText (start) + "\n" + formatTimeText (start + width) + "\n"
                                + formatTimeText (duration) + "\n";

    const int textX = juce::roundToInt (bx + n (textInset)), baseline = scaledPx (fontHeight, s);
    const int textWidth = juce::roundToInt (bw - n (2.0f * textInset));
    g.setFont (EmbeddedFonts::getBoldFont (n (fontHeight)));
    g.setColour (Palette::grey);
    g.drawMultiLineText (labels, textX, baseline, textWidth, juce::Justification::left);
    g.setColour (juce::Colour (valueColour));
    g.drawMultiLineText (values, textX, baseline, textWidth, juce::Justification::right);
}
