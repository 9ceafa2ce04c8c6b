#pragma once

#include "ui/LookAndFeelCustom.h"

/** The main look without bodies: text buttons that are only a right-aligned caption, combo boxes that are only
    their arrow (their popup menus dark), labels in bold with a soft drop shadow, and light, left-aligned slider
    text boxes. Everything else (toggles, menus, slider drawing and layout) is LookAndFeelCustom's.

    The constructor applies LookAndFeelCustom's table, then this class's 97-entry table (getColourTable).
    Message thread only. */
class LookAndFeelNakedButton : public LookAndFeelCustom
{
public:
    LookAndFeelNakedButton();

    /** LookAndFeelCustom's ids without Label::textWhenEditingColourId, in the same order, 27 of them with
        this look's values; built once per process. */
    static const std::array<ColourSetting, 97>& getColourTable();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

protected:
    /** The caption area of both naked button styles: (1, m, width - 2, height - 2m), m = min(4, round(0.3 h)). */
    static juce::Rectangle<int> captionArea (const juce::Button&);
};
