#pragma once

#include "ui/ScalableView.h"

/** The dB labels and marks beside the level meter: a minor mark every dB (every 2 dB on ranges from -52,
    -60, -70 or -80), and every `labelStep` dB a right-aligned label with a major mark. Range -36..6 and
    insets (0, 10 s, 0, 10 s) at construction. Paints nothing while the content area gives no pixels per dB
    (before the first layout). Message thread only. */
class LevelMeterScale : public ScalableView
{
public:
    LevelMeterScale();

    /** dB between labels, at least 1 (3 until set). No repaint. */
    void setLabelStep (int step) { labelStep = juce::jmax (1, step); }
    int getLabelStep() const noexcept { return labelStep; }

    void paint (juce::Graphics&) override;

    juce::Colour textColour { 0xffffffff };

private:
    int labelStep = 3;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterScale)
};
