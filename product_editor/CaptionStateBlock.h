#pragma once

#include "ui/ScalableComp.h"

/** A small state indicator (no screen of the product constructs it): a block filled with `onColour` or
    `offColour` by a flag, and a text in bold 10 s centred over the bounds in `textColour`. A flag change
    repaints; an unchanged flag does nothing. Message thread only. */
class CaptionStateBlock : public ScalableComp
{
public:
    CaptionStateBlock() = default;

    void setText (const juce::String& newText);
    void setState (bool on);
    bool getState() const noexcept { return state; }

    void paint (juce::Graphics&) override;

    juce::Colour textColour { 0xffffffff }, onColour { 0xfffe8fb5 }, offColour { 0xff222222 };

private:
    juce::String text;
    bool state = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CaptionStateBlock)
};
