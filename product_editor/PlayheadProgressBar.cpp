/*
 * Draws a disc side's timeline and answers which marker or content section lies under a time. The
 * drawn values are pushed in by setters that request a repaint; setMarkers() also derives the two
 * section lists. The mouse handlers convert x to seconds, run hitTest() and leave two hit indices
 * for the tooltip overlay to read when it paints. The content sections depend on the length and
 * marker length at the moment setMarkers() runs, so both have to be set before the markers. A
 * double-click uses the same hit test to move the host's edit cursor.
 */
#include "product_editor/PlayheadProgressBar.h"

#include "framework/QuorvaneLabsAudioProcessor.h"
#include "framework/ReaperBridge.h"
#include "product/ProductParameters.h"
#include "product_editor/PlayheadProgressBarTooltipOverlay.h"
#include "ui/Palette.h"

namespace
{
    constexpr juce::uint32 backgroundColour = 0xff303030, markerColour = 0xff444444;
    constexpr juce::uint8 currentMarkerAlpha = 0x4c;
    // The play head is a 1.5 px line (times the scale) centred on its time at scale 1.0.
    constexpr float playHeadWidth = 1.5f, playHeadCentring = 0.75f;

    // Ranges are half-open, so a time on a shared edge belongs to the section that starts there.
    // Where marker sections overlap, the earlier one in the list wins.
    int firstHolding (const std::vector<juce::Rectangle<float>>& sections, float t)
    {
        for (size_t i = 0; i < sections.size(); ++i)
            if (sections[i].getX() <= t && t < sections[i].getRight())
                return (int) i;
        return -1;
    }
}

PlayheadProgressBar::PlayheadProgressBar() = default;
PlayheadProgressBar::~PlayheadProgressBar() = default;

void PlayheadProgressBar::setTooltipOverlay (PlayheadProgressBarTooltipOverlay* overlay)
{
    tooltipOverlay = overlay;
    if (tooltipOverlay != nullptr)
        tooltipOverlay->setVisible (false);
}

void PlayheadProgressBar::setProcessor (QuorvaneLabsAudioProcessor* newProcessor)
{
    processor = newProcessor;
}

void PlayheadProgressBar::setSideBegin (double projectSeconds)
{
    // No repaint is needed: the drawing is side-relative, and this offset enters just the
    // double-click's seek.
    sideBegin = projectSeconds;
}

void PlayheadProgressBar::setLength (double seconds)
{
    if (seconds == length)
        return;
    length = seconds;
    repaint();
}

void PlayheadProgressBar::setMarkerLength (double seconds)
{
    if (seconds == markerLength)
        return;
    markerLength = seconds;
    repaint();
}

void PlayheadProgressBar::setMarkers (const MarkerSet& newMarkers)
{
    markers = newMarkers;
    rebuildSections();
    repaint();
}

void PlayheadProgressBar::setPlayPosition (double seconds)
{
    if (seconds == playPosition)
        return;
    playPosition = seconds;
    repaint();
}

// Walks the markers while remembering where the previous marker section ended, so it needs them in
// ascending time. With length 100, marker length 3 and markers at 10 and 50, the marker sections
// are 10 to 13 and 50 to 53, and the content sections 0 to 10, 13 to 50 and 53 to 100.
void PlayheadProgressBar::rebuildSections()
{
    markerSections.clear();
    contentSections.clear();
    double end = 0.0;
    for (double t : markers)
    {
        // A marker at 0, or one that starts inside the previous marker's section, leaves no gap
        // and so adds no content section.
        if (t - end > 0.0)
            contentSections.emplace_back ((float) end, 0.0f, (float) (t - end), 1.0f);
        markerSections.emplace_back ((float) t, 0.0f, (float) markerLength, 1.0f);
        end = t + markerLength;
    }
    if (end < length)
        contentSections.emplace_back ((float) end, 0.0f, (float) (length - end), 1.0f);
}

void PlayheadProgressBar::hitTest (float seconds)
{
    // Cleared first, so that a side too short to hit does not keep the result of an earlier press.
    markerSectionHit = contentSectionHit = -1;
    if (length <= minimumLength)
        return;
    markerSectionHit = firstHolding (markerSections, seconds);
    contentSectionHit = firstHolding (contentSections, seconds);
}

juce::Rectangle<float> PlayheadProgressBar::toPixels (const std::vector<juce::Rectangle<float>>& sections, int index) const
{
    if (index < 0 || index >= (int) sections.size() || length <= 0.0)
        return {};
    const auto& s = sections[(size_t) index];
    const double pixelsPerSecond = getWidth() / length;
    return { (float) (s.getX() * pixelsPerSecond), 0.0f, (float) (s.getWidth() * pixelsPerSecond), (float) getHeight() };
}

juce::Rectangle<float> PlayheadProgressBar::getMarkerSectionBounds (int index) const
{
    return toPixels (markerSections, index);
}

juce::Rectangle<float> PlayheadProgressBar::getContentSectionBounds (int index) const
{
    return toPixels (contentSections, index);
}

//==============================================================================
void PlayheadProgressBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    if (length <= minimumLength)
        return;

    const double W = getWidth();
    const float H = (float) getHeight();
    // The early return above keeps this division away from a zero length.
    const auto x = [&] (double t) { return (float) (t / length * W); };
    const float markerWidth = juce::jmax (0.0f, x (markerLength));

    // Content sections are not drawn: they exist for the hit test and the tooltip.
    for (double t : markers)
    {
        const bool holdsPlayHead = t <= playPosition && playPosition < t + markerLength;
        g.setColour (holdsPlayHead ? Palette::peach.withAlpha (currentMarkerAlpha) : juce::Colour (markerColour));
        g.fillRect (juce::Rectangle<float> (x (t), 0.0f, markerWidth, H));
    }

    g.setColour (Palette::peach);
    g.fillRect (juce::Rectangle<float> (x (playPosition) - playHeadCentring, 0.0f, playHeadWidth * scale, H));
}

//==============================================================================
float PlayheadProgressBar::secondsAt (const juce::MouseEvent& e) const
{
    // A width of 510 and a length of 1020 s with the mouse at x = 255 give 510 s. A drag past an
    // edge gives a time below 0 or above the length.
    return getWidth() > 0 ? (float) (e.position.x / getWidth() * length) : 0.0f;
}

void PlayheadProgressBar::showTooltipAt (const juce::MouseEvent& e)
{
    // The hit test comes before the repaint because the overlay reads the hit indices while
    // painting. With nothing hit, the overlay is visible but blank.
    hitTest (secondsAt (e));
    if (tooltipOverlay != nullptr)
    {
        tooltipOverlay->setVisible (true);
        tooltipOverlay->repaint();
    }
}

void PlayheadProgressBar::mouseDown (const juce::MouseEvent& e)
{
    showTooltipAt (e);
}

void PlayheadProgressBar::mouseDrag (const juce::MouseEvent& e)
{
    showTooltipAt (e);
}

void PlayheadProgressBar::mouseExit (const juce::MouseEvent&)
{
    if (tooltipOverlay != nullptr)
        tooltipOverlay->setVisible (false);
}

void PlayheadProgressBar::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (processor == nullptr || ! processor->getStateManager().getParameterBool (ProductParameters::HostPlayHeadSync))
        return;
    // The bridge lives as long as the processor; the play-head wrapper may be replaced by the host at any
    // block, so none is kept here.
    const auto* bridge = processor->getReaperBridge();
    if (bridge == nullptr)
        return;

    hitTest (secondsAt (e));
    // Sections are side-relative; the host's edit cursor is in project time. A marker section wins.
    if (contentSectionHit >= 0)
        bridge->setEditCursor (sideBegin + contentSections[(size_t) contentSectionHit].getX());
    // Coming second, this call overrides the seek of a content hit. With the side beginning at 600
    // s, a marker at 10 s sends the cursor to 610 s.
    if (markerSectionHit >= 0)
        bridge->setEditCursor (sideBegin + markerSections[(size_t) markerSectionHit].getX());
}
