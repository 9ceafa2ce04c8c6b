#pragma once

#include "ui/LookAndFeelOverlay.h"

/** The overlay look for editable text fields: framed labels in Regular 15 x scale (squeezed no further than
    the label allows), a light grey editor without a visible outline. Message thread only. */
class LfTextEditor : public LookAndFeelOverlay
{
public:
    LfTextEditor();

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    /** No visible outline. */
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
};
