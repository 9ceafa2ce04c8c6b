#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The settings overlay's increment toggle: a computer mouse between the words "Continuous" and "Stepped".
    On, "Continuous" stands left and "Stepped" right; off, the other way round. Words in the embedded
    regular face at a quarter of the height, black with a one-pixel white edge above; the mouse outline
    (embedded "mouseoutline_path") fitted into the middle 60 % of the width. The toggling is
    juce::ToggleButton's. Message thread only. */
class MouseToggleButton : public juce::ToggleButton
{
public:
    MouseToggleButton();
    ~MouseToggleButton() override;

    static constexpr juce::uint32 mouseColour = 0xff202020, edgeColour = 0xffffffff, textColour = 0xff000000;

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    const juce::Path mouseOutline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MouseToggleButton)
};
