#pragma once

#include "ui/ScalableComp.h"

/** The turntable's spindle: a small chromed cylinder at the platter's centre with its shadow, drawn from the
    component's size into a cached image. Takes no clicks. Message thread only. */
class TurntablePin : public ScalableComp
{
public:
    TurntablePin();

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TurntablePin)
};
