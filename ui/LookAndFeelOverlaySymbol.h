#pragma once

#include "ui/LookAndFeelOverlay.h"

/** The overlay look for buttons labelled with icon-font glyphs: push buttons as the overlay's with the glyphs
    at 11 x scale, and box-less toggles showing one glyph (10 x scale for the arrows U+F060..U+F063 and the up
    caret U+F0D8) in the on- or off-colour. Message thread only. */
class LookAndFeelOverlaySymbol : public LookAndFeelOverlay
{
public:
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
};
