#pragma once

#include "ui/LookAndFeelCustom.h"

/** The main look with labels in the embedded Bold face at 17 x scale, one line inside the label's left border
    (the text starts at y 1; the top border only shortens it), never squeezed; no background or outline, also
    while editing. Half alpha when disabled. Message thread only. */
class LookAndFeelLargeLabel : public LookAndFeelCustom
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};
