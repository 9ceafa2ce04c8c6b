#pragma once

#include "ui/ScalableLookAndFeel.h"

/** The flat look of the overlay panels' push buttons, toggle buttons and labels: text only, in the embedded
    Bold face, over a white line one pixel below it (an embossed edge on the light panels). Push buttons have
    no body and look the same in every state, disabled included.

    The constructor applies LookAndFeelToolbar's colour table with seven values of its own. Sizes follow
    `scale`. Message thread only. */
class LookAndFeelOverlayButton : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelOverlayButton();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    //==============================================================================
    /** The look's own font: Bold at 14 x scale. */
    virtual juce::Font getFont();
};
