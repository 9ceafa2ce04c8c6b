#pragma once

#include "ui/LookAndFeelCustom.h"

/** The main look for controls whose text is a glyph of the icon font: pictogram buttons (the glyph with the
    main look's shadow and press offset), pill-shaped pictogram toggles with an embossed glyph, and pictogram
    labels. Message thread only. */
class LookAndFeelCustomSymbol : public LookAndFeelCustom
{
public:
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    /** The icon typeface at JUCE's default font height (14). */
    juce::Font getLabelFont (juce::Label&) override;
};
