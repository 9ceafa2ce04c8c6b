#pragma once

#include "ui/ScalableComp.h"

/** The turntable's platter: its lower and upper faces, the side between them, the brushed top and seven
    concentric ribs, drawn from the component's size alone (no scale) into a cached image, so it is drawn
    again only when the size or the scale changes. Takes no clicks. Message thread only. */
class TurntableBackground : public ScalableComp
{
public:
    TurntableBackground();

    /** Applies the scale as ScalableComp does, then repaints the whole platter. */
    void setScale (float s) override;

    void paint (juce::Graphics&) override;

    static constexpr int numRibs = 7;
    /** The brushed metal of the top face (embedded artwork). */
    static constexpr const char* metalTexture = "lathe_png";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TurntableBackground)
};
