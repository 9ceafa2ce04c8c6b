#pragma once

#include "product_editor/BoxMeter.h"

/** A BoxMeter with a thermometer: an outline of tube and bulb fitted into (34, 20, 21, 53) x s, and a mercury
    bulb and column whose height follows the first value up to `maximum` (28 s at full scale). The mercury
    takes the value text's colour (the zones set it with each text refresh), pink from the maximum on. A
    maximum not above 0 shows an empty column.

    Value changes repaint only the thermometer area (25 s, 20 s, 21 s, 53 s). Message thread only. */
class TempBoxMeter : public BoxMeter
{
public:
    TempBoxMeter();

    void setMonoValue (float value) override;
    /** Does nothing when `first` equals the current first value, whatever `second` is. */
    void setStereoValue (float first, float second) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The thermometer outline in its own units (non-zero winding): the outer outline of tube and bulb
        (x 450.125..629.875, y 138..633), an inner outline wound the other way that hollows it
        (x 470.125..609.875, y 158.25..612.75), and three rounded marks right of the tube (x 610.375..695.625,
        19.75 high, centred at y 194, 314 and 434). */
    static const juce::Path& getThermometerOutline();
    /** Where the outline is fitted (proportions kept, centred), in pixels at scale s. */
    static juce::Rectangle<float> getThermometerArea (float s);
    /** The area a value change repaints, at scale s. */
    static juce::Rectangle<int> getThermometerRepaintArea (float s);

private:
    static juce::Path createThermometerOutline();
};
