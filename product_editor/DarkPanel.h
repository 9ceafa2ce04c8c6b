#pragma once

#include "ui/ScalableComp.h"

/** A dark panel behind a meter face (no screen of the product constructs it): three stacked rounded
    rectangles with corners of 5 s, 0xff343434 over the bounds, 0xff303030 inset by 1 px and 0xff151515 inset
    by 2 px, and a caption in 0xfff2f2f2, bold 11.5 s, centred in (0, height - R(17 s), width, R(16 s)).
    Message thread only. */
class DarkPanel : public ScalableComp
{
public:
    DarkPanel() = default;

    void setCaption (const juce::String& text);
    const juce::String& getCaption() const noexcept { return caption; }

    void paint (juce::Graphics&) override;

private:
    juce::String caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DarkPanel)
};
