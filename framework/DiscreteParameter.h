#pragma once

#include "framework/Parameter.h"

/** A parameter with integer steps, optionally named by choices ("Eco|Precise|Insane" for 0 to 2).
    The choice tokens act only as choices: no special texts at the ends. Threads as Parameter. */
class DiscreteParameter : public Parameter
{
public:
    DiscreteParameter (const juce::String& id, const juce::String& name, const juce::String& unit,
                       int minimum, int maximum, int defaultValue, const juce::String& choices = {},
                       juce::uint32 typeFlags = 0);

    /** maximum - minimum + 1. */
    int getNumSteps() const override;
    void setRange (double newMinimum, double newMaximum) override;
    /** The value unrounded. Any thread. */
    double getProcessingValue() const override;
    /** The choice at the nearest step (empty beyond the choices), or the integer without choices. */
    juce::String valueToText (double x) const override;
    /** A number or a choice (ignoring case); a matching choice wins over a number read. */
    bool textToValue (const juce::String& text, double& x) const override;
};
