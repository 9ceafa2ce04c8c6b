/*
 * Fills a label's background, then draws its text twice, the white copy first so that the dark one
 * covers it where they overlap.
 */
#include "ui/LookAndFeelBigLabel.h"

#include "ui/EmbeddedFonts.h"
#include "ui/LookDrawing.h"

void LookAndFeelBigLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (lookdraw::colourOf (*this, label, juce::Label::backgroundColourId));
    g.fillRect (label.getLocalBounds());
    // While the label is edited its text editor shows the text; drawing it here as well would show
    // it twice.
    if (label.isBeingEdited())
        return;

    const auto border = label.getBorderSize();
    const juce::Rectangle<int> area (border.getLeft(), border.getTop(), label.getWidth(), label.getHeight());
    const auto text = label.getText();

    g.setFont (EmbeddedFonts::getBoldFont (24.0f * scale));
    g.setColour (juce::Colours::white);
    g.drawFittedText (text, area.translated (0, 1), label.getJustificationType(), 1, 1.0f);
    g.setColour (juce::Colour (0xff111111));
    g.drawFittedText (text, area, label.getJustificationType(), 1, 1.0f);
}
