#pragma once

#include "product_editor/MeterBase.h"

/** The gain reduction of one limiter: a bar that grows down from the top of the range, with a marker at its
    end, for one channel or two side by side (setStereo). Values are reductions in dB, positive; the range
    comes from setRange (the editor sets -6..0).

    setGainReduction takes the limiter's gain in dB (-3 for a reduction of 3 dB). A gain above the range's
    top is no reduction, not-a-number is none either, and a gain of -inf is held just beyond the span, so the
    pixel arithmetic only sees finite values. While a reduction exceeds the span the listeners hear of it at
    once and then every 26th call. Message thread only. */
class GRMeter : public MeterBase, public juce::ChangeBroadcaster
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void gainReductionOverRange (GRMeter*) = 0;
    };

    GRMeter();
    ~GRMeter() override;

    void addListener (Listener*);
    void removeListener (Listener*);

    /** Stores the reduction -min (dB, top of range), limited to 0..span + 1, when it moved by more than
        0.01 dB, and updates; then counts towards the over-range notification. */
    void setGainReduction (int channel, float dB);
    /** Two channels side by side; updates when it was one. */
    void setStereo();
    bool isStereo() const noexcept { return stereo; }

    juce::Rectangle<float> getBar (int channel) const noexcept { return bars[channel & 1]; }
    juce::Rectangle<float> getMarker (int channel) const noexcept { return markers[channel & 1]; }

    void update() override;
    void paint (juce::Graphics&) override;

    juce::Colour barColour { 0xffffffff };
    /** Kept for the owner; not drawn. */
    juce::Colour holdColour { 0x00000000 }, trackColour { 0x00000000 };

private:
    /** Width of one of two halves and the x of the second. */
    int halfWidth() const noexcept;
    int secondX() const noexcept;

    juce::Rectangle<float> bars[2], markers[2];
    int overRangeEvery = 25;
    int overRangeCounter = overRangeEvery; // so the first call over the range tells at once
    juce::ListenerList<Listener> listeners;
    bool stereo = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GRMeter)
};
