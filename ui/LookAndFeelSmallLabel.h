#pragma once

#include "ui/LookAndFeelCustom.h"

/** The main look with labels in the embedded Bold face at 15 x scale over a faint black shadow, one line
    inside the label's left border (the text starts at y 1; the top border only shortens it), squeezed to at
    most 0.75 of its width; no background or outline, also while editing. Half alpha when disabled. Message
    thread only. */
class LookAndFeelSmallLabel : public LookAndFeelCustom
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};
