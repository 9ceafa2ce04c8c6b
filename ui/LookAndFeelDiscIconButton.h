#pragma once

#include "ui/LookAndFeelIconButton.h"

/** The icon button look with a record pictogram: a disc with a large centre hole, its label ring and two
    highlight bands. Message thread only. */
class LookAndFeelDiscIconButton : public LookAndFeelIconButton
{
public:
    void drawIcon (juce::Graphics&, juce::Rectangle<int> area) override;

    /** The pictogram in its own units (a 547.74-unit square), even-odd filled. Built once per process. */
    static const juce::Path& getIcon();
};
