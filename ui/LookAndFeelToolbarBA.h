#pragma once

#include "ui/LookAndFeelToolbarAB.h"

/** The toolbar look for the A/B state toggle showing B as the active state: a dim "A" and a bright "B".
    Message thread only. */
class LookAndFeelToolbarBA : public LookAndFeelToolbarAB
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
};
