/*
 * Draws zero lines, revolution stripes and time marks to match the thumbnail component, whose
 * channel count, length and channel choice it reads at each paint. Zoom, start and baseline are
 * the rulers' own values, so they must be kept equal to the thumbnail's for the marks to fit the
 * waveform. The stripes are painted before the ticks and labels, which therefore stay readable on
 * top.
 */
#include "inspection/ThumbnailRulers.h"
#include "inspection/ThumbnailComponent.h"
#include "ui/EmbeddedFonts.h"

#include <cmath>

ThumbnailRulers::ThumbnailRulers (ThumbnailComponent& thumbnailToMeasure) : thumbnailComponent (thumbnailToMeasure) {}

std::vector<juce::Rectangle<float>> ThumbnailRulers::getBands() const
{
    std::vector<juce::Rectangle<float>> bands;
    const auto& thumbnail = thumbnailComponent.getThumbnail();
    const int n = thumbnail.getNumChannels();
    if (n <= 0 || ! (thumbnail.getTotalLength() > 0.0))
        return bands;

    const juce::Rectangle<float> area ((float) leftMargin, 0.0f, (float) (getWidth() - leftMargin), (float) (getHeight() - bottomMargin));
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return bands;
    if (n == 1 || thumbnailComponent.channel >= 0)
    {
        bands.push_back (area);
        return bands;
    }

    // As the thumbnail splits its bands, in floating point: for two, (h/2 - 5) high at 0 and at h/2 + 5.
    const float gap = (float) ThumbnailComponent::bandGap;
    const float band = (area.getHeight() - gap * (float) (n - 1)) / (float) n;
    if (band <= 0.0f)
        return bands;
    for (int c = 0; c < n; ++c)
        bands.emplace_back (area.getX(), (float) c * (band + gap), area.getWidth(), band);
    return bands;
}

void ThumbnailRulers::paint (juce::Graphics& g)
{
    const auto bands = getBands();
    if (bands.empty())
        return;

    g.setColour (juce::Colour (baselineColour));
    for (const auto& band : bands)
    {
        // Cutting to a whole pixel and stepping back half of one centres the line on a pixel row:
        // a bottom of 100 gives 99.5, which fills row 99 sharply.
        const float y = (float) (int) (baselineAtBottom ? band.getBottom() : band.getY() + band.getHeight() / 2.0f) - 0.5f;
        g.drawLine (band.getX(), y, band.getRight(), y);
    }

    const double length = thumbnailComponent.getThumbnail().getTotalLength();
    // Unusable values fall back as in the thumbnail's setVisibleRange: zoom to 1, start to 0.
    const double z = (zoom > 0.0 && std::isfinite (zoom)) ? zoom : 1.0;
    const double start = std::isfinite (viewStart) ? viewStart : 0.0;
    const double offset = std::isfinite (timeOffset) ? timeOffset : 0.0;
    const juce::Rectangle<float> area ((float) leftMargin, 0.0f, (float) (getWidth() - leftMargin), (float) (getHeight() - bottomMargin));

    // An area 600 wide showing 20 s at zoom 2 gives 60 pixels per second.
    const float f = area.getWidth() / (float) (length / z); // pixels per second
    if (! (f > 0.0f) || ! std::isfinite (f))
        return;
    // Shifts the marks onto whole seconds of the offset time. With an offset of 12.25, mark 1 lies
    // at 0.75 s in the data, which is 13 s on the labels.
    const float fo = (float) (offset - std::trunc (offset));
    const float s = scale;

    // The lower limit also turns away zero, negative and NaN periods, which keeps the division and
    // the loop below bounded.
    if (revolutionPeriod >= minimumRevolutionPeriod && std::isfinite (revolutionPeriod))
    {
        const float period = (float) revolutionPeriod;
        const float bandWidth = f * period;
        const float first = (float) leftMargin - ((float) start + fo) * f;
        g.setColour (juce::Colour (revolutionColour));
        const int count = (int) (length / revolutionPeriod + 0.5);
        // Steps by two, so filled and empty revolutions alternate.
        for (int i = 0; i <= count; i += 2)
        {
            const float x = first + (float) i * bandWidth;
            if (x > (float) getWidth())
                break;
            if (x + bandWidth > 0.0f)
                g.fillRect (juce::Rectangle<float> (x, (float) getHeight() - 13.0f * s, bandWidth, 13.0f * s));
        }
    }

    g.setFont (EmbeddedFonts::getSemiBoldFont (15.0f * s));
    const int baseline = getHeight() - (int) (2.0f * s + 0.5f);
    const int last = (int) (length + 0.5);
    for (int n = 0; n <= last; ++n)
    {
        // Marks thin out as seconds get narrower: at 60 pixels per second every fifth is shown, at
        // 10 every tenth, below 7 one a minute. The test looks at n, before the offset is added.
        const bool shown = f >= 70.0f || (f >= 35.0f && n % 5 == 0) || (f >= 7.0f && n % 10 == 0) || n % 60 == 0;
        if (! shown)
            continue;
        // The added half centres the tick on a pixel column.
        const float x = (float) (int) (((float) n - fo - (float) start) * f) + (float) leftMargin + 0.5f;
        if (x <= 0.5f || x < area.getX() || x > area.getRight())
            continue;

        g.setColour (juce::Colour (tickColour));
        g.drawLine (x, area.getY(), x, area.getBottom(), 1.0f);

        // With an offset of 12.25, n = 63 gives 75.25, shown as 01:15.
        const float t = (float) offset + (float) n;
        const int seconds = (int) t;
        g.setColour (juce::Colour (labelColour));
        g.drawSingleLineText (juce::String::formatted ("%02d:%02d", (int) (t / 60.0f), seconds % 60), (int) x, baseline,
                              juce::Justification::horizontallyCentred);
    }
}
