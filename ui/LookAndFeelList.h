#pragma once

#include "ui/LookAndFeelCustom.h"

/** The main look for list-style controls: check and radio rows (a small translucent box with the icon
    font's check mark or dot, and a bold caption with a faint shadow), combo boxes that show only their text
    and a small arrow, bold labels with a drop shadow, and left-aligned bold slider text boxes.
    Message thread only. */
class LookAndFeelList : public LookAndFeelCustom
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
};
