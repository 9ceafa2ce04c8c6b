#pragma once

#include "ui/LookAndFeelCustom.h"

/** The main look with labels in the embedded Bold face at 100 x scale, one line over the whole label whatever
    its borders, never squeezed; no background or outline, also while editing. Half alpha when disabled.
    Message thread only. */
class LookAndFeelHugeLabel : public LookAndFeelCustom
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};
