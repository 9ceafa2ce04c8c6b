#pragma once

#include "product_editor/MeterBase.h"

/** A numeric peak read-out (a meter face that no screen of the product constructs): in a top strip R(24 s)
    high, the first channel's value, minus a reference value while the reference mode is 1, with one decimal
    ("-0.0" reads "0.0"; a value at or below -160, i.e. silence, reads "..."), bold 24 s, centred; a caption
    under it in bold 13 s, centred in (0, height - R(31 s), width, R(16 s)).

    update() repaints only the strip's inner area (R(7 s), R(3 s), width - 2 R(7 s), R(24 s) - 2 R(3 s)), and
    only when the text or its colour changed. Message thread only. */
class PeakReadout : public MeterBase
{
public:
    PeakReadout();

    /** 1: the reference value is subtracted from the shown value; 0: it is not. No repaint. */
    void setReferenceMode (int mode) { referenceMode = mode; }
    int getReferenceMode() const noexcept { return referenceMode; }
    void setReferenceValue (float value) { referenceValue = value; }
    void setCaption (const juce::String& text);

    /** The shown value: the first channel, minus the reference in mode 1. */
    float getShownValue() const noexcept;
    /** The text the value reads as now. */
    juce::String formatText() const;
    /** The strip's inner area that a change repaints. */
    juce::Rectangle<int> getStripRepaintArea() const;

    void update() override;
    void paint (juce::Graphics&) override;

    juce::Colour textColour { 0xffffffff }, captionColour { 0xff848484 };

protected:
    /** The colour the text is drawn in now. */
    virtual juce::Colour currentTextColour() const { return textColour; }

private:
    int referenceMode = 0;
    float referenceValue = 0.0f;
    juce::String caption, shownText;
    juce::Colour shownColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakReadout)
};
