/*
 * Feeds samples into the thumbnail, turns a colour or a heat scale into a gradient, and draws the
 * channels with it. Data and fill arrive independently, and paint draws nothing until both exist.
 * New data repaint through the thumbnail's change message, while the setters for fill and range
 * call repaint themselves. getChannelAreas decides which channels are drawn and where, and paint
 * follows it, so the layout can be queried without drawing.
 */
#include "inspection/ThumbnailComponent.h"

#include <cmath>

namespace
{
// Lets setWaveformData pass a clean buffer on directly and pay for a copy only when a sample is
// NaN or infinite.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* data = buffer.getReadPointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (data[i]))
                return false;
    }
    return true;
}

juce::AudioBuffer<float> withNonFiniteAsZero (const juce::AudioBuffer<float>& buffer)
{
    juce::AudioBuffer<float> copy (buffer);
    for (int c = 0; c < copy.getNumChannels(); ++c)
    {
        auto* data = copy.getWritePointer (c);
        for (int i = 0; i < copy.getNumSamples(); ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }
    return copy;
}

// Rounds towards minus infinity, where int division would round towards zero: -1 by 2 gives -1,
// not 0. The divisor must not be 0.
int floorDiv (int a, int b)
{
    return (int) std::floor ((double) a / (double) b);
}
}

ThumbnailComponent::ThumbnailComponent()
{
    formatManager.registerBasicFormats();
    thumbnail.addChangeListener (this);
    setBufferedToImage (true);
}

ThumbnailComponent::~ThumbnailComponent()
{
    thumbnail.removeChangeListener (this);
}

void ThumbnailComponent::setWaveformData (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    thumbnail.clear();
    // Written as a negated comparison so that NaN is refused as well. The old data are already
    // gone by then, so a bad rate does not leave the previous waveform on show.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return;

    // The reset has to come before addBlock, as it sets the channel count, rate and length the
    // block is stored under.
    thumbnail.reset (buffer.getNumChannels(), sampleRate, buffer.getNumSamples());
    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    if (allFinite (buffer))
        thumbnail.addBlock (0, buffer, 0, buffer.getNumSamples());
    else
        thumbnail.addBlock (0, withNonFiniteAsZero (buffer), 0, buffer.getNumSamples());
}

void ThumbnailComponent::clearWaveform()
{
    thumbnail.clear();
}

juce::Colour ThumbnailComponent::lighten (juce::Colour c) noexcept
{
    // The cast drops the fraction, so 0 becomes 84 (255 less slightly over 170), while 255 stays
    // 255.
    auto up = [] (juce::uint8 x) { return (juce::uint8) (int) (255.0 - (double) (255 - x) * 0.6666667); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}

void ThumbnailComponent::setWaveformColour (juce::Colour colour)
{
    // A gradient over no height would divide by zero when it is drawn.
    const auto h = (float) juce::jmax (1, getHeight());
    // Two equal stops, because paint skips a fill with fewer than two colours.
    waveformFill = juce::ColourGradient::vertical (colour, 0.0f, colour, h);
    repaint();
}

void ThumbnailComponent::setColourScale (const HeatScale& scale, int height, double top, double bottom)
{
    const auto h = (float) juce::jmax (1, height);
    const double span = bottom > 0.0 ? top - bottom : top;
    // The negated test also catches a NaN span. A NaN bottom needs its own test: it fails the
    // comparison above, which leaves span equal to top.
    if (! (span > 0.0) || ! std::isfinite (span) || ! std::isfinite (bottom))
    {
        // No range to spread the scale over (a nominal width at or above the full scale): one colour, the mid
        // colour as the middle of the scale is shown.
        const auto c = lighten (scale.mid);
        waveformFill = juce::ColourGradient::vertical (c, 0.0f, c, h);
        repaint();
        return;
    }

    // Runs from the bottom edge to the top edge, so position 0 is the value bottom and position 1
    // the value top.
    waveformFill = juce::ColourGradient (lighten (scale.mid), 0.0f, h, scale.high, 0.0f, 0.0f, false);

    // With top 100 and bottom 20, a threshold of 60 lies at 0.5; one of 10 falls below the range
    // and is held at 0.
    auto proportion = [&] (float t)
    {
        const double p = ((double) t - bottom) / span;
        return std::isfinite (p) ? juce::jlimit (0.0, 1.0, p) : 0.0;
    };
    // A stop at 0 replaces the first colour (JUCE's addColour does).
    auto addStop = [this] (double p, juce::Colour c) { waveformFill.addColour (p, c); };

    // Stops at equal positions keep the order in which they are added, and of several at 0 the
    // last one remains, so the thresholds must go in from t0 to t4. A low colour equal to the mid
    // colour is lightened too, so the fill does not start in a different tone.
    addStop (proportion (scale.t0), scale.low == scale.mid ? lighten (scale.low) : scale.low);
    addStop (proportion (scale.t1), lighten (scale.mid));
    addStop (proportion (scale.t2), lighten (scale.mid));
    addStop (proportion (scale.t3), lighten (scale.mid));
    if (scale.high == scale.mid)
    {
        // Every stop at the top position, the gradient's own end included, so no blend leads back to the
        // unlightened colour when t4 maps onto the top edge.
        addStop (proportion (scale.t4), lighten (scale.high));
        const auto topPosition = waveformFill.getColourPosition (waveformFill.getNumColours() - 1);
        // Exact comparison works here because topPosition was read from this same list.
        for (int i = 0; i < waveformFill.getNumColours(); ++i)
            if (waveformFill.getColourPosition (i) == topPosition)
                waveformFill.setColour (i, lighten (scale.high));
    }
    else
    {
        addStop (proportion (scale.t4), scale.high);
    }
    repaint();
}

void ThumbnailComponent::setFitWholeLength()
{
    fitWholeLength = true;
    repaint();
}

void ThumbnailComponent::setVisibleRange (double newZoom, double newViewStart)
{
    zoom = (newZoom > 0.0 && std::isfinite (newZoom)) ? newZoom : 1.0;
    viewStart = std::isfinite (newViewStart) ? newViewStart : 0.0;
    repaint();
}

std::vector<std::pair<int, juce::Rectangle<int>>> ThumbnailComponent::getChannelAreas() const
{
    std::vector<std::pair<int, juce::Rectangle<int>>> areas;
    const int n = thumbnail.getNumChannels();
    if (n <= 0 || ! (thumbnail.getTotalLength() > 0.0))
        return areas;

    const int w = getWidth(), h = getHeight();
    // With a single channel in the data, the channel setting is ignored. Otherwise an index past
    // the last channel gives an empty list, and nothing is drawn.
    if (channel >= 0 || n == 1)
    {
        const int drawn = n == 1 ? 0 : channel;
        // At double height the lower half falls outside the component: 80 high gives an area of
        // 160, whose middle is the bottom edge at 80.
        if (drawn < n)
            areas.emplace_back (drawn, juce::Rectangle<int> (0, 0, w, baselineAtBottom ? 2 * h : h));
        return areas;
    }

    // Bands split by a gap: for two channels (h/2 - 5) high at 0 and at h/2 + 5.
    const int band = floorDiv (h - bandGap * (n - 1), n);
    // Too low for the gaps: 11 pixels for two channels leave half a pixel each, rounded down to 0.
    if (band < 1)
        return areas;
    for (int c = 0; c < n; ++c)
        areas.emplace_back (c, juce::Rectangle<int> (0, c * (band + bandGap), w, band));
    return areas;
}

void ThumbnailComponent::paint (juce::Graphics& g)
{
    const double length = thumbnail.getTotalLength();
    if (thumbnail.getNumChannels() == 0 || ! (length > 0.0) || waveformFill.getNumColours() < 2)
        return;

    // The zoom counts only when fitting the whole length: 40 s at zoom 2 shows 20 s. Otherwise it
    // is ignored, and 4 s of data are drawn over a span of 10 s. The start applies in both cases.
    const double span = fitWholeLength ? length / zoom : juce::jmax (length, 10.0);
    g.setGradientFill (waveformFill);
    for (const auto& [c, area] : getChannelAreas())
        thumbnail.drawChannel (g, area, viewStart, viewStart + span, c, 1.0f);
}

void ThumbnailComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &thumbnail)
        repaint();
}
