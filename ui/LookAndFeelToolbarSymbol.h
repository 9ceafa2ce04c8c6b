#pragma once

#include "ui/LookAndFeelToolbar.h"

/** The toolbar look for toggles labelled with one icon-font glyph (undo, redo, previous, next, settings, help):
    the glyph over a darker shadow, at 10 x scale for the arrows, the up caret and the heart, 13 x scale for
    U+F27E and 12.4 x scale for any other. The body is pressed only while the mouse is down.
    Message thread only. */
class LookAndFeelToolbarSymbol : public LookAndFeelToolbar
{
public:
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

    /** The glyph height at scale 1 for a button text. */
    static float glyphHeightFor (const juce::String& text);
};
