/*
 * Paints a flag as one of two fill colours with centred text on top; the setters repaint only on a
 * real change, so they can be called repeatedly at little cost.
 */
#include "product_editor/CaptionStateBlock.h"

#include "ui/EmbeddedFonts.h"

namespace
{
    constexpr float fontHeight = 10.0f;
}

void CaptionStateBlock::setText (const juce::String& newText)
{
    if (text == newText)
        return;
    text = newText;
    repaint();
}

void CaptionStateBlock::setState (bool on)
{
    if (state == on)
        return;
    state = on;
    repaint();
}

void CaptionStateBlock::paint (juce::Graphics& g)
{
    g.setColour (state ? onColour : offColour);
    g.fillRect (getLocalBounds());
    g.setColour (textColour);
    g.setFont (EmbeddedFonts::getBoldFont (fontHeight * scale));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}
