/*
 * Draws four level columns and repaints only what moved. The columns table ties each position to
 * its channels and colour, and getColumnX(), getColumnWidth(), barTop() and lineAt() turn these
 * into pixels for both update() and paint(), which must keep using the same geometry. update()
 * compares the new marks with drawnBands, invalidates the area of a change and stores them, while
 * paint() reads the current values afresh.
 */
#include "product_editor/LevelMeterComponent.h"

#include "product_editor/ScaledPixels.h"

namespace
{
    constexpr float lineThickness = 2.0f;

    juce::Colour dimmed (juce::Colour c)
    {
        return c.withMultipliedSaturation (0.5f).withMultipliedBrightness (0.3f);
    }
}

// Indexed by position from the left: value channel, held channel, outer. The pairs are split so
// that one channel of the first pair stands on either side.
const LevelMeterComponent::Column LevelMeterComponent::columns[4] = {
    { 0, 2, true },
    { 4, 6, false },
    { 5, 7, false },
    { 1, 3, true },
};

LevelMeterComponent::LevelMeterComponent()
{
    setInsets (0.0f, 0.0f, 0.0f, 0.0f);
    setRange (-36.0f, 6.0f);
    setInterceptsMouseClicks (true, false);
}

LevelMeterComponent::~LevelMeterComponent()
{
    listeners.clear();
}

void LevelMeterComponent::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void LevelMeterComponent::removeListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.remove (listener);
}

void LevelMeterComponent::setColumnWidths (int first, int second)
{
    firstWidth = first;
    secondWidth = second;
}

void LevelMeterComponent::setOuterUsesFirstWidth()
{
    outerUsesFirstWidth = true;
}

float LevelMeterComponent::getColumnX (int column) const noexcept
{
    // At scale 1 with widths of 4 and 12 the columns start at 0, 13, 18 and 23.
    const float outer = (float) (outerUsesFirstWidth ? firstWidth : secondWidth) * scale;
    const float inner = (float) (outerUsesFirstWidth ? secondWidth : firstWidth) * scale;
    switch (column)
    {
        case 0: return 0.0f;
        case 1: return outer + 1.0f;
        case 2: return outer + inner + 2.0f;
        default: return outer + 2.0f * inner + 3.0f;
    }
}

int LevelMeterComponent::getColumnWidth (int column) const noexcept
{
    const bool outer = column == 0 || column == 3;
    // The first width is taken when both flags agree: an outer column with the option on, or an
    // inner one with it off.
    return scaledPx ((float) (outer == outerUsesFirstWidth ? firstWidth : secondWidth), scale);
}

float LevelMeterComponent::barTop (float value) const noexcept
{
    const float bottom = (float) getHeight() - insetBottom;
    const float v = juce::jlimit (rangeLower, rangeUpper, limitedForDrawing (value));
    // The upper limit is raised to at least insetTop, so that a component shorter than its insets
    // still gives jlimit an ordered pair.
    return juce::jlimit (insetTop, juce::jmax (insetTop, bottom), valueToY (v));
}

juce::Rectangle<float> LevelMeterComponent::lineAt (float x, float width, float value) const noexcept
{
    // Unlike in barTop(), the value is not pulled into the range, so a held level far outside it
    // gives an empty line instead of one stuck at the edge.
    const juce::Rectangle<float> line (x, valueToY (limitedForDrawing (value)), width, lineThickness * scale);
    return line.getIntersection (contentArea);
}

void LevelMeterComponent::update()
{
    const float thickness = lineThickness * scale;
    for (int c = 0; c < 4; ++c)
    {
        const float x = getColumnX (c);
        const float width = (float) getColumnWidth (c);
        const juce::Rectangle<float> marks[2] = { { x, barTop (getValue (columns[c].value)), width, thickness },
                                                  lineAt (x, width, getValue (columns[c].held)) };
        for (int k = 0; k < 2; ++k)
        {
            // Entries 0..3 hold bar tops and 4..7 held lines. If a bar top moves from y 40 to 30
            // at scale 1, the repainted area runs from 30 to 42 and so covers the old line too.
            auto& drawn = drawnBands[c + 4 * k];
            if (marks[k] == drawn)
                continue;
            // The union of old and new bar tops is the band between them, at least 2 s high.
            const auto area = drawn.isEmpty() ? marks[k] : (marks[k].isEmpty() ? drawn : drawn.getUnion (marks[k]));
            if (! area.isEmpty())
                repaint (area.getSmallestIntegerContainer());
            drawn = marks[k];
        }
    }
}

void LevelMeterComponent::paint (juce::Graphics& g)
{
    const float bottom = (float) getHeight() - insetBottom;
    for (int c = 0; c < 4; ++c)
    {
        const float x = getColumnX (c);
        const float width = (float) getColumnWidth (c);
        const auto colour = columns[c].outer ? outerColour : innerColour;

        g.setColour (backgroundColour);
        g.fillRect (juce::Rectangle<float> (x, insetTop, width, bottom - insetTop));

        const float top = barTop (getValue (columns[c].value));
        if (top < bottom)
        {
            g.setColour (dimmed (colour));
            g.fillRect (juce::Rectangle<float> (x, top, width, bottom - top));
        }

        g.setColour (colour);
        for (const int channel : { columns[c].value, columns[c].held })
        {
            const auto line = lineAt (x, width, getValue (channel));
            if (! line.isEmpty())
                g.fillRect (line);
        }
    }
}

void LevelMeterComponent::resized()
{
    ScalableView::resized();
    repaint();
}

void LevelMeterComponent::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
        return;
    // A listener may delete this meter; the checker then ends the calls before the next listener
    // is reached.
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this, &event] (Listener& l) { l.levelMeterClicked (this, event); });
}
