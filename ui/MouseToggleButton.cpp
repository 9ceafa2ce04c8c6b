/*
 * Draws a toggle as two words beside a mouse drawing. The outline is fetched once, at
 * construction; everything else is worked out from the current size and toggle state at each
 * paint.
 */
#include "ui/MouseToggleButton.h"

#include "ui/EmbeddedArtwork.h"
#include "ui/EmbeddedFonts.h"

MouseToggleButton::MouseToggleButton() : juce::ToggleButton (juce::String()), mouseOutline (EmbeddedArtwork::getPath ("mouseoutline_path"))
{
    setRepaintsOnMouseActivity (true);
}

MouseToggleButton::~MouseToggleButton() = default;

void MouseToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const int w = getWidth(), h = getHeight();
    g.setFont (EmbeddedFonts::getRegularFont ((float) (h / 4)));

    const bool on = getToggleState();
    const juce::String left (on ? "Continuous" : "Stepped"), right (on ? "Stepped" : "Continuous");
    const int leftEnd = (int) (0.3 * w), rightStart = (int) (0.7 * w);
    // White goes first, one pixel higher, so black covers all but its upper edge: at height 60 the
    // baselines are 19 and 20.
    for (const auto& [colour, baseline] : { std::pair { edgeColour, h / 3 - 1 }, std::pair { textColour, h / 3 } })
    {
        g.setColour (juce::Colour (colour));
        // Right justification makes x the word's end: at width 200 the words meet the mouse at 60
        // and 140.
        g.drawSingleLineText (left, leftEnd, baseline, juce::Justification::right);
        g.drawSingleLineText (right, rightStart, baseline, juce::Justification::left);
    }

    if (mouseOutline.isEmpty())
        return;
    const juce::Rectangle<float> box ((float) (int) (0.2 * w), 0.0f, (float) (int) (0.6 * w), (float) h);
    g.setColour (juce::Colour (mouseColour));
    g.fillPath (mouseOutline, mouseOutline.getTransformToScaleToFit (box, true, juce::Justification::centred));
}
