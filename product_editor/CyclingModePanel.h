#pragma once

#include "product_editor/MeterBackground.h"

/** A MeterBackground whose left click cycles (no screen of the product constructs it): a click in the top
    strip R(24 s) high only notifies meterModeChanged (the strip is the face's read-out; the owner may reset
    it), a click elsewhere advances the index by one, wrapping at the number of names, and notifies. Right
    clicks, Alt clicks and the wheel behave as in MeterBackground. Message thread only. */
class CyclingModePanel : public MeterBackground
{
public:
    CyclingModePanel() = default;

    void mouseDown (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CyclingModePanel)
};
