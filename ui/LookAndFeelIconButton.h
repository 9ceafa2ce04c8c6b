#pragma once

#include "ui/LookAndFeelCustom.h"

/** The main look for text buttons with a vector icon at their left and a bold caption beside it, both with
    the main look's shadow, colours and press offset. The icon is whatever drawIcon paints (nothing here;
    LookAndFeelMicroscopeIconButton and LookAndFeelDiscIconButton paint theirs). Message thread only. */
class LookAndFeelIconButton : public LookAndFeelCustom
{
public:
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;

    /** Paints the icon into area (the button's coordinates) in the current colour, which is the shadow's or
        the caption's. */
    virtual void drawIcon (juce::Graphics&, juce::Rectangle<int> area);

protected:
    /** Fills icon scaled to fit area, proportions kept, centred, in the current colour. */
    static void fillIcon (juce::Graphics&, const juce::Path& icon, juce::Rectangle<int> area);
};
