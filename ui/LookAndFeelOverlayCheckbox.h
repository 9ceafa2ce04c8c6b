#pragma once

#include "ui/LookAndFeelOverlay.h"

/** The overlay look for check boxes: the tick box is the overlay's button shape with the icon font's check
    mark over a faint shadow; the text-field colours of the overlay's editors. Message thread only. */
class LookAndFeelOverlayCheckbox : public LookAndFeelOverlay
{
public:
    LookAndFeelOverlayCheckbox();

    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled, bool isHighlighted,
                      bool isDown) override;
};
