#pragma once

#include "ui/LookAndFeelIconButton.h"

/** The icon button look with a microscope pictogram: a tilted tube, the arm with its foot, and the stage
    bar. Message thread only. */
class LookAndFeelMicroscopeIconButton : public LookAndFeelIconButton
{
public:
    void drawIcon (juce::Graphics&, juce::Rectangle<int> area) override;

    /** The pictogram in its own units (a 512-unit square). Built once per process. */
    static const juce::Path& getIcon();
};
