/*
 * Sets black as both text-field colours and draws labels with a font made anew from the current
 * scale at each call: 15 px at 1.0, 22.5 px at 1.5.
 */
#include "ui/LfBubbleTextEditor.h"

#include "ui/EmbeddedFonts.h"

LfBubbleTextEditor::LfBubbleTextEditor()
{
    applyTextFieldColours (juce::Colour (0xff000000), juce::Colour (0xff000000));
}

void LfBubbleTextEditor::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawFramedLabel (g, label, getLabelFont (label), label.getMinimumHorizontalScale(), false, true);
}

juce::Font LfBubbleTextEditor::getLabelFont (juce::Label&)
{
    return EmbeddedFonts::getRegularFont (15.0f * scale);
}

void LfBubbleTextEditor::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (juce::Colours::white);
    g.fillRect (0, 0, width, height);
}
