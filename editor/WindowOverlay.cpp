/*
 * Gives dialog contents a common background, scale handling and set of layout values. Those values
 * come from the scale alone, not from the component's current size, so they have to be recomputed
 * after a scale change; resized does that.
 */
#include "editor/WindowOverlay.h"

WindowOverlay::WindowOverlay (const juce::String& title)
{
    setTitle (title);
}

// If the scaled values are unchanged at 1.0, the frame is 422 x 200 and the content area 392 x
// 172, starting at x = 14.
void WindowOverlay::computeLayout()
{
    boxWidth = scaled (420);
    boxHeight = scaled (200);
    pad = scaled (2);
    margin = scaled (14);
    frameArea = { 0, 0, boxWidth + pad, boxHeight };
    contentArea = { margin, 0, boxWidth - 2 * margin, boxHeight - 2 * margin };
}

void WindowOverlay::resized()
{
    computeLayout();
}

void WindowOverlay::setScale (float newScale)
{
    AbstractOverlay::setScale (newScale);
    buttonLookAndFeel.scale = newScale;
    symbolLookAndFeel.scale = newScale;
}

void WindowOverlay::paint (juce::Graphics& g)
{
    paintBox (g);
}

void WindowOverlay::paintBox (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    g.setColour (juce::Colour (0xffeeeeee));
    // Starts 10 pixels above the top and still ends at the bottom edge, as the height grows by the
    // same 10.
    g.fillRect (juce::Rectangle<float> (0.0f, -10.0f, width, (float) getHeight() + 10.0f));

    struct Row
    {
        float y;
        juce::uint32 argb;
    };
    // Black with falling opacity. The half-pixel positions centre each one-pixel line on a single
    // pixel row, which keeps it sharp.
    static constexpr Row atOne[] = { { 0.5f, 0x99000000 }, { 1.5f, 0x55000000 }, { 2.5f, 0x22000000 }, { 3.5f, 0x11000000 } };
    static constexpr Row otherwise[] = { { 0.5f, 0x99000000 }, { 1.5f, 0x50000000 }, { 2.5f, 0x20000000 }, { 3.5f, 0x10000000 }, { 4.5f, 0x09000000 } };

    // At 1.0 the rows start at the left edge; at the other scales one pixel in, and one row deeper.
    const bool unscaled = scale == 1.0f;
    const float x0 = unscaled ? 0.0f : 1.0f;
    auto drawRows = [&] (const auto& rows) {
        for (auto& row : rows)
        {
            g.setColour (juce::Colour (row.argb));
            g.drawLine (x0, row.y, width - 0.5f, row.y);
        }
    };
    if (unscaled)
        drawRows (atOne);
    else
        drawRows (otherwise);

    // Drawn last because it lies over the darkest shadow row and turns it into a light edge.
    g.setColour (juce::Colour (0xeeffffff));
    g.drawLine (0.0f, 0.5f, width, 0.5f);
}

void WindowOverlay::mouseDown (const juce::MouseEvent& e)
{
    // The frame starts at (0, 0), so only presses outside the overlay's own area would close it.
    if (e.x < frameArea.getX() || e.x > getWidth() - frameArea.getX() || e.y < frameArea.getY() || e.y > getHeight() - frameArea.getY())
        sendChangeMessage();
}
