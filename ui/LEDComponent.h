#pragma once

#include "ui/ScalableButton.h"

/** A status lamp drawn from an embedded filmstrip: the unlit lamp, with the lamp lit in one of five colours
    over it at `brightness` opacity.

    | scale | resource | frame |
    |---|---|---|
    | 1.0 | "led100_png" | 26 px |
    | 1.25 | "led125_png" | 32 px |
    | 1.5 | "led150_png" | 39 px |

    Each strip holds six square frames stacked vertically: frame 0 unlit, frame 1 + colour index lit. Any
    other scale draws nothing; the lamp is drawn at the component's top-left corner. Message thread only. */
class LEDComponent : public ScalableButton
{
public:
    /** The lit colours, by colour index. */
    enum LampColour
    {
        green = 0,
        red = 1, ///< the output lamp's over
        blue = 2,
        amber = 3, ///< the output lamp's warning
        violet = 4
    };
    static constexpr int numLampColours = 5;

    LEDComponent();
    ~LEDComponent() override;

    /** Clamped to 0..4; repaints when it changed. */
    void setColourIndex (int index);
    int getColourIndex() const noexcept { return colourIndex; }

    /** The lit frame's opacity, 0..1 (0.01 or less shows the lamp unlit); repaints when it changed. */
    void setBrightness (float newBrightness);
    float getBrightness() const noexcept { return brightness; }

    /** The filmstrip resource and frame size for a scale: null and 0 for a scale without a strip. */
    static const char* getResourceName (float scale, int& frameSize);

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    float brightness = 0.0f;
    int colourIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEDComponent)
};
