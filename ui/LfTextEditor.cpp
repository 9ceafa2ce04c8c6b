/*
 * Sets one near-black for both text-field colours, fills the editor light grey and asks
 * getLabelFont for a font at each label drawn, so a changed scale shows at the next paint.
 */
#include "ui/LfTextEditor.h"

#include "ui/EmbeddedFonts.h"

LfTextEditor::LfTextEditor()
{
    applyTextFieldColours (juce::Colour (0xff111111), juce::Colour (0xff111111));
}

void LfTextEditor::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawFramedLabel (g, label, getLabelFont (label), label.getMinimumHorizontalScale(), true, false);
}

juce::Font LfTextEditor::getLabelFont (juce::Label&)
{
    return EmbeddedFonts::getRegularFont (15.0f * scale);
}

void LfTextEditor::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (juce::Colour (0xffeeeeee));
    g.fillRect (0, 0, width, height);
}
