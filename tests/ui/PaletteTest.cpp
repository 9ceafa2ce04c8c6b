/*
 * Pins palette colours and presets to exact values, so that changing an entry, or what an alias or
 * preset copies, fails a test.
 */
#include "ui/Palette.h"

#include <gtest/gtest.h>

// The derived names and presets are copies made during static initialisation: a wrong order would
// leave them transparent black.
TEST (Palette, DerivedColoursAndPresetsCopyTheirInitialisedSources)
{
    EXPECT_EQ (Palette::rangeBlue.getARGB(), 0xff8bb9e7u);
    EXPECT_EQ (Palette::rangePeach.getARGB(), 0xfffecb8fu);
    EXPECT_EQ (Palette::rangePink.getARGB(), 0xfffe8fb5u);
    EXPECT_EQ (Palette::accentPeach.getARGB(), 0xfffecb8fu);

    const auto& a = Palette::microscopeLightPresetA;
    // Comparing with skyBlue alone would pass if both were blank; the report accent test pins
    // skyBlue itself.
    for (const auto& c : { a.low, a.mid, a.high })
        EXPECT_EQ (c, Palette::skyBlue);

    const auto& b = Palette::microscopeLightPresetB;
    EXPECT_EQ (b.low.getARGB(), 0xff101010u);
    EXPECT_EQ (b.mid.getARGB(), 0xff101010u);
    EXPECT_EQ (b.high.getARGB(), 0xfffecb8fu);
    EXPECT_FLOAT_EQ (b.t4, 0.4f);
    EXPECT_FLOAT_EQ (a.t1, 0.5f);
}

TEST (Palette, ReportAccentIsSkyBlueAsSixHexDigits)
{
    // Passing false leaves out the alpha digits, giving six digits instead of eight.
    EXPECT_EQ (Palette::skyBlue.toDisplayString (false).toLowerCase(), "8bb9e7");
    EXPECT_TRUE (Palette::transparent.isTransparent());
}
