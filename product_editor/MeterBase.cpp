/*
 * Keeps three parallel arrays, one entry per channel: the value, the held value and the hold
 * counter. Setting a value only stores it; the regular updateHold calls then move the held values
 * and trigger update() when one has changed. The drawing helpers map values to pixels and stay
 * finite for a view without a size.
 */
#include "product_editor/MeterBase.h"

namespace
{
    constexpr float holdFallPerUpdate = 0.075f;
}

void MeterBase::update()
{
    repaint();
}

void MeterBase::growTo (int numChannels)
{
    while (values.size() < numChannels)
        values.add (0.0f);
    while (heldValues.size() < numChannels)
        heldValues.add (0.0f);
    while (holdCounters.size() < numChannels)
        holdCounters.add (0);
}

float MeterBase::setValue (int channel, float value)
{
    if (channel < 0)
        return 0.0f;
    if (channel >= values.size())
        growTo (channel + 1);
    const float previous = values.getUnchecked (channel);
    if (previous != value)
        values.setUnchecked (channel, value);
    return previous;
}

float MeterBase::getValue (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, values.size()) ? values.getUnchecked (channel) : 0.0f;
}

float MeterBase::getHeldValue (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, heldValues.size()) ? heldValues.getUnchecked (channel) : 0.0f;
}

void MeterBase::updateHold()
{
    // Brings the held values and counters up to the length of the values. Nothing grows inside the
    // loop, so the references taken there stay valid.
    growTo (values.size());
    bool changed = false;
    for (int i = 0; i < values.size(); ++i)
    {
        const float value = values.getUnchecked (i);
        float& held = heldValues.getReference (i);
        int& counter = holdCounters.getReference (i);
        if (value > held)
        {
            counter = 0;
            held = value;
            changed = true;
        }
        else if (value != held)
        {
            // Only a held value above 0 counts down and falls; one at or below 0 waits for the value.
            if (held > 0.0f && ++counter > holdTicks)
            {
                held -= juce::jmin (held - value, holdFallPerUpdate);
                changed = true;
            }
        }
        else
        {
            counter = 0;
            held = value;
        }
    }
    if (changed)
        update();
}

void MeterBase::resetHold()
{
    growTo (values.size());
    for (int i = 0; i < values.size(); ++i)
    {
        heldValues.setUnchecked (i, values.getUnchecked (i));
        holdCounters.setUnchecked (i, 0);
    }
    update();
}

float MeterBase::getPixelsPerDb() const noexcept
{
    // A span of 0 divides to infinity or not-a-number; both become 0 here, and valueToY then gives
    // the top inset for finite values.
    const float ppd = contentArea.getHeight() / rangeSpan;
    return std::isfinite (ppd) && ppd > 0.0f ? ppd : 0.0f;
}

float MeterBase::valueToY (float value) const noexcept
{
    return insetTop + (rangeUpper - value) * getPixelsPerDb();
}

float MeterBase::limitedForDrawing (float value) const noexcept
{
    // Tested first because not-a-number fails both comparisons in jlimit and would pass through
    // unchanged.
    if (std::isnan (value))
        return rangeLower - rangeSpan;
    return juce::jlimit (rangeLower - rangeSpan, rangeUpper + rangeSpan, value);
}

void MeterBase::resized()
{
    ScalableView::resized();
    // An override of update() may repaint only what moved, but a new size affects the whole meter,
    // hence the repaint after it.
    update();
    repaint();
}
