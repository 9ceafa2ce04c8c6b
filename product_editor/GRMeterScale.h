#pragma once

#include "ui/ScalableView.h"

/** The dB labels and marks beside a gain-reduction meter: one row per dB from the top, labelled every third
    row (every second on even spans that 3 does not divide, else every row), doubled when rows are closer
    than 14 s; rows wide enough get 2 or 4 sub-marks. The top row reads the range's top, row i the top - i.
    Paints nothing while the content area gives no pixels per dB (before the first layout). The range comes
    from setRange. Message thread only. */
class GRMeterScale : public ScalableView
{
public:
    GRMeterScale() = default;

    void paint (juce::Graphics&) override;

    juce::Colour textColour { 0xffffffff };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GRMeterScale)
};
