#pragma once

#include "ui/ScalableView.h"

/** The base of the vertical dB meters (LevelMeterComponent, GRMeter) and of the meter faces built on them:
    channel values over the view's range, with a held value and a hold counter per channel.

    Values are set one channel at a time (setValue, no repaint); update() recomputes and repaints what moved
    (here: everything). updateHold() lets each held value follow a rise at once, keep it for `holdTicks` calls
    and then fall by at most 0.075 per call; a held value at or below 0 never falls. Channel arrays grow on
    first use of an index and never shrink. Message thread only. */
class MeterBase : public ScalableView
{
public:
    MeterBase() = default;

    /** Recomputes what the values moved and repaints it; the base repaints the whole meter. */
    virtual void update();

    /** Stores a channel's value unless it is unchanged and returns the previous one (0 for a new channel).
        A channel past the end grows the arrays (new channels start at 0). No repaint. */
    float setValue (int channel, float value);
    /** The channel's value, 0 for a channel never set. */
    float getValue (int channel) const noexcept;
    float getHeldValue (int channel) const noexcept;
    int getNumChannels() const noexcept { return values.size(); }

    /** One hold step for every channel; update() when a held value changed. */
    void updateHold();
    /** Held values restart from the current values, counters from 0; then update(). */
    void resetHold();

    /** Pixels per dB of the content area, 0 while the area or the span gives none (before the first layout). */
    float getPixelsPerDb() const noexcept;
    /** y of a value: top inset + (upper - v) x pixels per dB; larger values are higher up. */
    float valueToY (float value) const noexcept;

    void paint (juce::Graphics&) override {}
    /** The content area, then update() and a whole repaint. */
    void resized() override;

protected:
    void growTo (int numChannels);
    /** A value safe for pixel arithmetic: not-a-number lies below the range, the rest within one span of it
        (far enough that what is drawn at a limited value looks as it would at the value). */
    float limitedForDrawing (float value) const noexcept;

    juce::Array<float> values, heldValues;
    juce::Array<int> holdCounters;
    int holdTicks = 100;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterBase)
};
