#pragma once

#include "product_editor/GenericMeter.h"

/** A dark rounded box with a caption on top and the value with its unit at the bottom. The value text takes
    the colour the zones give the current value at each text refresh (else `valueColour`); a two-value text
    turns pink when either value reaches the warning level.

    Layout at scale s (unitWidth = 20 s):
    | label | with a caption | without |
    |---|---|---|
    | caption | (0, 3 s, width, 16 s) | (0, 0, width, 0) |
    | value | (0, height - 26 s, width - 16 s - unitWidth, 20 s) | the same at y 0 |
    | unit | (value right + 4 s, value y, unitWidth, 20 s) | |
    Message thread only. */
class BoxMeter : public GenericMeter
{
public:
    BoxMeter();

    /** Writes the scale into the looks, then relays out only when it changed. */
    void setScale (float s) override;

    void setStereoValue (float first, float second) override;
    void setMonoValue (float value) override;
    /** Prints `value`, coloured by the zones at the current value (not at `value`). */
    void setMonoText (float value) override;
    /** Prints the current two values, pink when either of the given ones reaches the warning level. */
    void setStereoText (float first, float second) override;

    /** The value text's colour when no zones apply; takes effect at once. */
    void setValueColour (juce::Colour colour);
    juce::Colour getValueColour() const noexcept { return valueColour; }
    /** Decimals of the value text (1 unless set); from the next text on. */
    void setDecimals (int numDecimals) { decimals = numDecimals; }

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    /** Places the caption and returns the y of the value row. */
    int layOutCaption (bool valueRowAtBottom);

    int decimals = 1;
    juce::Colour valueColour { 0x00000000 };
};
