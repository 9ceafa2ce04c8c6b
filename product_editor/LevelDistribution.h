#pragma once

#include "product_editor/MeterBase.h"

#include <array>

/** How often each level occurred (a meter face that no screen of the product constructs): for every dB row
    from the top of the range down, a bar from the content area's left whose length (share x content width)
    and brightness (0.3 + 0.7 x share) follow that dB's share, drawn when the share exceeds 0.01. Shares are
    kept for -70..+20 dB; the range is -70..20 until set. Rows are one dB high (pixels per dB, less a 1 px gap
    when they are taller than 2 px). Message thread only. */
class LevelDistribution : public MeterBase
{
public:
    static constexpr int lowestDb = -70, highestDb = 20;

    LevelDistribution();

    /** The share (0..1, not-a-number as 0) of one dB in -70..20; others are ignored. Call update() to show. */
    void setShare (int dB, float share);
    float getShare (int dB) const noexcept;
    /** Row of one dB: top at the dB's y, one dB high. */
    juce::Rectangle<float> getRow (int dB) const noexcept;

    void paint (juce::Graphics&) override;

    juce::Colour barColour { 0xffffffff };

private:
    std::array<float, (size_t) (highestDb - lowestDb + 1)> shares {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelDistribution)
};
