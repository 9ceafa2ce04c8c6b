#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A swatch of one light-colour preset: the left and right light as two dots, then the preset's name in white.
    The light illustration keeps one per preset. Message thread only. */
class LightColourMenuItem : public juce::Component
{
public:
    LightColourMenuItem() = default;

    /** Stores the name and both colours and repaints. */
    void setPreset (const juce::String& newName, juce::Colour newColourA, juce::Colour newColourB);

    const juce::String& getName() const noexcept { return name; }
    juce::Colour getColourA() const noexcept { return colourA; }
    juce::Colour getColourB() const noexcept { return colourB; }

    void paint (juce::Graphics&) override;

private:
    juce::Colour colourA, colourB;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LightColourMenuItem)
};
