#pragma once

#include "ui/LookAndFeelOverlay.h"

/** The look of the help bubble's text field: framed labels in black Regular 15 x scale over whatever lies
    behind them, a white editor without an outline. Message thread only. */
class LfBubbleTextEditor : public LookAndFeelOverlay
{
public:
    LfBubbleTextEditor();

    /** No background; the text is black whatever the label's colour or enabled state. */
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
};
