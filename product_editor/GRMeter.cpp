#include "product_editor/GRMeter.h"

#include "product_editor/ScaledPixels.h"
#include "ui/Palette.h"

namespace
{
    constexpr float changeThreshold = 0.01f, markerHeightPx = 4.0f, channelGap = 2.0f;
}

GRMeter::GRMeter() = default;

GRMeter::~GRMeter()
{
    listeners.clear();
}

void GRMeter::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void GRMeter::removeListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.remove (listener);
}

void GRMeter::setGainReduction (int channel, float dB)
{
    if (channel < 0)
        return;
    float reduction = std::isnan (dB) ? 0.0f : -juce::jmin (dB, rangeUpper);
    reduction = juce::jlimit (0.0f, juce::jmax (0.0f, rangeSpan + 1.0f), reduction);
    if (std::abs (reduction - getValue (channel)) > changeThreshold)
    {
        setValue (channel, reduction);
        update();
    }

    if (getValue (0) > rangeSpan || (stereo && getValue (1) > rangeSpan))
    {
        if (overRangeCounter++ >= overRangeEvery)
        {
            overRangeCounter = 0;
            juce::Component::BailOutChecker checker (this);
            listeners.callChecked (checker, [this] (Listener& l) { l.gainReductionOverRange (this); });
        }
    }
    else
        overRangeCounter = overRangeEvery;
}

void GRMeter::setStereo()
{
    if (stereo)
        return;
    stereo = true;
    update();
}

int GRMeter::halfWidth() const noexcept
{
    return (getWidth() - scaledPx (channelGap, scale)) / 2;
}

int GRMeter::secondX() const noexcept
{
    return scaledPx (channelGap, scale) + halfWidth();
}

void GRMeter::update()
{
    const float ppd = getPixelsPerDb();
    const float y0 = insetTop + rangeUpper * ppd;
    const int m = scaledPx (markerHeightPx, scale);
    const float halfMarker = (float) m * 0.5f;

    for (int channel = 0; channel < (stereo ? 2 : 1); ++channel)
    {
        const float x = stereo ? (float) (channel == 0 ? 0 : secondX()) : 0.0f;
        const float width = (float) (stereo ? halfWidth() : getWidth());
        const float g = getValue (channel) * ppd;
        const juce::Rectangle<float> bar (x, y0, width, g), marker (x, y0 + g - halfMarker, width, (float) m);

        if (bar != bars[channel] || marker != markers[channel])
        {
            // The band between the old and the new bar end, with the marker's reach and a pixel to spare at
            // each side (and the old column too when a channel moved sideways).
            const auto& old = bars[channel];
            const bool hadColumn = old.getWidth() > 0.0f;
            const float left = juce::jmin (x, hadColumn ? old.getX() : x) - 1.0f;
            const float right = juce::jmax (x + width, hadColumn ? old.getRight() : x + width) + 1.0f;
            const float reach = halfMarker + 3.0f;
            const float oldEnd = old.getBottom(), newEnd = bar.getBottom();
            repaint (juce::Rectangle<float>::leftTopRightBottom (left, juce::jmin (oldEnd, newEnd) - reach, right,
                                                                 juce::jmax (oldEnd, newEnd) + reach)
                         .getSmallestIntegerContainer());
            bars[channel] = bar;
            markers[channel] = marker;
        }
    }
}

void GRMeter::paint (juce::Graphics& g)
{
    const auto barFill = barColour.withMultipliedBrightness (0.3f);
    if (! stereo)
    {
        g.setColour (Palette::charcoal);
        g.fillRect (contentArea);
        g.reduceClipRegion (contentArea.getSmallestIntegerContainer());
        g.setColour (barFill);
        g.fillRect (bars[0]);
        g.setColour (barColour);
        g.fillRect (markers[0]);
        return;
    }

    g.reduceClipRegion (contentArea.getSmallestIntegerContainer());
    const float half = (float) halfWidth();
    for (int channel = 0; channel < 2; ++channel)
    {
        const float x = contentArea.getX() + (channel == 0 ? 0.0f : (float) secondX());
        g.setColour (Palette::charcoal);
        g.fillRect (juce::Rectangle<float> (x, contentArea.getY(), half, contentArea.getHeight()));
        g.setColour (barFill);
        g.fillRect (bars[channel]);
        g.setColour (barColour);
        g.fillRect (markers[channel]);
    }
}
