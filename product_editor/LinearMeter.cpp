/*
 * Draws one or two horizontal tracks with a marker at the current value, an optional faint band
 * over the collected value range, and ticks and labels above. resized() fixes margin, tickArea and
 * the track rectangles; values become x positions through pixelsPerUnit() with the margin added.
 * The value setters repaint tracks while the text setters change only the value label, so the two
 * can be called at different rates. setScaleMarks() replaces the scale and rebuilds the tick
 * paths, which paint() just fills.
 */
#include "product_editor/LinearMeter.h"

#include "product_editor/ScaledPixels.h"
#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

namespace
{
    constexpr float marginPx = 18.0f, tickTop = 3.0f, tickHeight = 26.0f, trackGap = 4.0f, secondTrackGap = 2.0f, markerWidthPx = 5.0f,
                    minorTickLength = 2.0f, majorTickLength = 4.0f, labelBaseline = 17.0f, labelFontHeight = 15.0f;
    constexpr float captionX = 10.0f, captionFromBottom = 24.0f, captionExtraWidth = 40.0f, valueX = 30.0f, valueFromBottom = 25.0f,
                    valueExtraWidth = 50.0f, unitFromRight = 10.0f, unitFromBottom = 24.0f, labelHeight = 20.0f;
    constexpr float rangeBandAlpha = 0.1f;
}

LinearMeter::LinearMeter() = default;

LinearMeter::~LinearMeter() = default;

// Divides by the span, so callers rule out equal ends first. With a width of 336 and a margin of
// 18, a scale of 0..100 gives 3 px per unit. On a reversed scale of 100..0 it is -3, and the value
// 25 lands at (25 - 100) * -3 + 18 = 243, right of the middle.
float LinearMeter::pixelsPerUnit() const
{
    return (float) (getWidth() - 2 * margin) / (scaleMax - scaleMin);
}

float LinearMeter::xOf (float value) const
{
    if (scaleMin == scaleMax)
        return (float) margin;
    return (value - scaleMin) * pixelsPerUnit() + (float) margin;
}

void LinearMeter::setMonoValue (float value)
{
    if (value == firstValue)
        return;
    firstValue = value;
    firstRange = firstRange.getUnionWith (value);
    startRangesIfNeeded();
    repaint (firstBar);
}

void LinearMeter::setStereoValue (float first, float second)
{
    // Bit 0 stands for the first track and bit 1 for the second, so a result of 2 repaints the
    // second one alone.
    const int changed = storeValues (first, second, true);
    if ((changed & 1) != 0)
        repaint (firstBar);
    if ((changed & 2) != 0)
        repaint (secondBar);
}

void LinearMeter::setMonoText (float value)
{
    valueLabel.setText (formatValue (value, 1), juce::dontSendNotification);
}

void LinearMeter::setStereoText (float first, float second)
{
    valueLabel.setText (formatValue (first, 1) + "  " + formatValue (second, 1), juce::dontSendNotification);
}

void LinearMeter::setStereo (bool shouldBeStereo)
{
    // The first track halves or doubles with the second one, so both old and new tracks are repainted.
    const auto before = firstBar.getUnion (secondBar);
    GenericMeter::setStereo (shouldBeStereo);
    repaint (before.getUnion (firstBar).getUnion (secondBar));
}

void LinearMeter::setScaleMarks (const juce::Array<float>& minor, const juce::Array<float>& major, const juce::Array<float>& positions,
                                 const juce::StringArray& texts, float min, float max)
{
    minorMarks = minor;
    majorMarks = major;
    labelPositions = positions;
    labelTexts = texts;
    scaleMin = min;
    scaleMax = max;
    rangeInitialised = false;
    // Comes after the new ends are stored, because the tick positions are computed from scaleMin
    // and scaleMax.
    rebuildScaleMarks();
    repaint();
}

// The major marks set the direction. Ascending majors {0, 10} with minors {-5, 15} widen to
// -5..15; descending majors {10, 0} with minors {12, -2} use the opposite comparisons and give a
// reversed scale of 12..-2. With both lists empty the ends are both 0, and paint() then draws no
// tracks.
void LinearMeter::setScaleMarksAutoRange (const juce::Array<float>& minor, const juce::Array<float>& major, const juce::Array<float>& positions,
                                          const juce::StringArray& texts)
{
    const float firstMajor = major.isEmpty() ? 0.0f : major.getFirst();
    const float lastMajor = major.isEmpty() ? 0.0f : major.getLast();
    const float first = ! major.isEmpty() ? firstMajor : (! minor.isEmpty() ? minor.getFirst() : 0.0f);
    const float last = ! major.isEmpty() ? lastMajor : (! minor.isEmpty() ? minor.getLast() : 0.0f);

    float min = first, max = last;
    if (! minor.isEmpty())
    {
        if (last > first)
        {
            min = juce::jmin (firstMajor, minor.getFirst());
            max = juce::jmax (lastMajor, minor.getLast());
        }
        else
        {
            min = juce::jmax (firstMajor, minor.getFirst());
            max = juce::jmin (lastMajor, minor.getLast());
        }
    }
    setScaleMarks (minor, major, positions, texts, min, max);
}

void LinearMeter::hideLabels()
{
    for (auto* label : { &captionLabel, &valueLabel, &unitLabel })
        label->setVisible (false);
    resized();
}

// Only stored here; resized() turns it into track rectangles, so the tracks take the new height at
// the next layout.
void LinearMeter::setBarHeight (int unscaledHeight)
{
    barHeight = unscaledHeight;
    repaint();
}

void LinearMeter::setShowRange (bool shouldShowRange)
{
    showRange = shouldShowRange;
    repaint();
}

void LinearMeter::rebuildScaleMarks()
{
    // Cleared before the test for equal ends, so that a scale without a span keeps no ticks of the
    // previous one.
    minorTickPath.clear();
    majorTickPath.clear();
    if (scaleMin == scaleMax)
        return;

    const auto s = scale;
    const float ppu = pixelsPerUnit();
    const float baseline = (float) tickArea.getBottom();
    // Marks stay one device pixel wide at every scale.
    for (const float m : minorMarks)
        minorTickPath.addRectangle ((float) (int) ((m - scaleMin) * ppu + (float) margin), baseline - minorTickLength * s, 1.0f,
                                    minorTickLength * s);
    for (const float m : majorMarks)
        majorTickPath.addRectangle ((float) (int) ((m - scaleMin) * ppu + (float) margin), baseline - majorTickLength * s, 1.0f,
                                    majorTickLength * s);
}

void LinearMeter::paint (juce::Graphics& g)
{
    if (! isVisible())
        return;
    const auto s = scale;

    g.setColour (juce::Colours::white.withMultipliedBrightness (0.3f));
    g.fillPath (minorTickPath);
    g.setColour (juce::Colours::white);
    g.fillPath (majorTickPath);

    // Without a span no position can be computed, so labels, tracks and markers are all left out.
    if (scaleMin == scaleMax)
        return;

    const float ppu = pixelsPerUnit();
    g.setFont (EmbeddedFonts::getSemiBoldFont (labelFontHeight * s));
    // Stops at the shorter list, so a position without a text, or a text without a position, is
    // not drawn.
    for (int i = 0; i < labelPositions.size() && i < labelTexts.size(); ++i)
    {
        const int x = (int) ((labelPositions[i] - scaleMin) * ppu) + margin;
        g.drawSingleLineText (labelTexts[i], x, scaledPx (labelBaseline, s), juce::Justification::horizontallyCentred);
    }

    g.setColour (Palette::charcoal);
    g.fillRect (firstBar);
    if (stereo)
        g.fillRect (secondBar);

    // One colour, from the first value, serves both channels.
    const auto colour = colourZones != nullptr ? colourZones->colourAt (firstValue) : barColour;
    paintChannel (g, colour, firstBar, firstRange, firstValue);
    if (stereo)
        paintChannel (g, colour, secondBar, secondRange, secondValue);
}

void LinearMeter::paintChannel (juce::Graphics& g, juce::Colour colour, juce::Rectangle<int> bar, juce::Range<float> range, float value) const
{
    const auto barArea = bar.toFloat();
    if (showRange)
    {
        const float a = xOf (range.getStart()), b = xOf (range.getEnd());
        if (std::isfinite (a) && std::isfinite (b))
        {
            // Half a marker is added at both ends, so the band covers the markers of its lowest
            // and highest value; constrainedWithin() then keeps it inside the track.
            const juce::Rectangle<float> band (juce::jmin (a, b) - markerWidth * 0.5f, barArea.getY(), std::abs (b - a) + markerWidth,
                                               barArea.getHeight());
            g.setColour (colour.withMultipliedAlpha (rangeBandAlpha));
            g.fillRect (band.constrainedWithin (barArea));
        }
    }

    // The clip keeps a marker beyond the scale's end half inside the track; it stays for the second channel.
    g.reduceClipRegion (firstBar.getX(), firstBar.getY(), firstBar.getWidth(), 2 * firstBar.getHeight() + scaledPx (trackGap, scale));

    // jlimit needs its lower bound first, hence the sorting for a reversed scale. NaN passes
    // through it unchanged and is caught by the finite test below.
    const float limited = juce::jlimit (juce::jmin (scaleMin, scaleMax), juce::jmax (scaleMin, scaleMax), value);
    const float x = xOf (limited);
    if (! std::isfinite (x))
        return;
    g.setColour (colour);
    g.fillRect (juce::Rectangle<float> (x - markerWidth * 0.5f, barArea.getY(), markerWidth, barArea.getHeight()));
}

void LinearMeter::resized()
{
    GenericMeter::resized();
    const auto s = scale;
    const int width = getWidth(), height = getHeight();

    markerWidth = markerWidthPx * s;
    margin = scaledPx (marginPx, s);
    tickArea = { 0, scaledPx (tickTop, s), width, scaledPx (tickHeight, s) };

    // Two stereo tracks and their gap fill the mono height: for 20 at scale 1 each track gets 20 /
    // 2 - 1 = 9, and 9 + 2 + 9 = 20.
    const int trackHeight = stereo ? scaledPx ((float) (barHeight / 2 - 1), s) : scaledPx ((float) barHeight, s);
    // The track reaches about half a marker past both scale ends, which gives a marker at an end
    // its room: at scale 1 and a width of 336 it spans 16 to 321 around the end positions 18 and
    // 318.
    firstBar = { margin - (int) (markerWidth * 0.5f - 0.5f), scaledPx (tickTop, s) + scaledPx (tickHeight, s) + scaledPx (trackGap, s),
                 width - 2 * margin + scaledPx (markerWidthPx, s), trackHeight };
    secondBar = stereo ? firstBar.withY (firstBar.getBottom() + scaledPx (secondTrackGap, s)) : juce::Rectangle<int>();

    const int third = (width - 2 * margin) / 3;
    captionLabel.setBounds (scaledPx (captionX, s), height - scaledPx (captionFromBottom, s), third + scaledPx (captionExtraWidth, s),
                            scaledPx (labelHeight, s));
    valueLabel.setBounds (third + scaledPx (valueX, s), height - scaledPx (valueFromBottom, s), third + scaledPx (valueExtraWidth, s),
                          scaledPx (labelHeight, s));
    unitLabel.setBounds (width - scaledPx (unitFromRight, s) - third, height - scaledPx (unitFromBottom, s), third, scaledPx (labelHeight, s));

    // Comes last, because the tick positions need the margin and tickArea computed above.
    rebuildScaleMarks();
}
