#pragma once

#include "ui/LookAndFeelNakedButton.h"

/** The naked look for buttons whose caption is a string of icon-font code points: the glyphs 1/1.2 of the
    button height, right-aligned, in the on-colour while highlighted or down. Message thread only. */
class LookAndFeelNakedButtonSymbol : public LookAndFeelNakedButton
{
public:
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
};
