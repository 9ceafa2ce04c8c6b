#pragma once

#include "ui/ScalableLookAndFeel.h"

/** The title of an overlay panel: Bold at 24 x scale in 0xff111111 over a white line one pixel below, never
    squeezed; its colour and enabled state do not change it. Sets no colours of its own. Message thread only. */
class LookAndFeelBigLabel : public juce::ScalableLookAndFeel
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};
