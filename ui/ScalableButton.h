#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The base of the product's drawn buttons (the LED): a juce::Button with an empty name that carries the UI
    scale. Owners write `scale` directly; subclasses read it when they paint. Message thread only. */
class ScalableButton : public juce::Button
{
public:
    ScalableButton() : juce::Button (juce::String()) {}

    void paintButton (juce::Graphics&, bool, bool) override {}
    void resized() override {}

    float scale = 1.0f;
};
