#pragma once

#include "ui/LookAndFeelToolbar.h"

/** The toolbar look for the A/B state toggle showing A as the active state: a bright "A" and a dim "B",
    int(5.5 x scale) pixels left and right of the centre. The body is pressed only while the mouse is down.
    Message thread only. */
class LookAndFeelToolbarAB : public LookAndFeelToolbar
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

protected:
    /** The two letters, the active one in white and the other at alpha 127, each over its shadow. The A/B
        look puts each shadow one pixel right of and below its letter; the B/A look puts A's right below it. */
    void drawLetters (juce::Graphics&, juce::ToggleButton&, bool isDown, bool aIsActive);
};
