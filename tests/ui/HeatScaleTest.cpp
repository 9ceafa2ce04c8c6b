/*
 * Checks the colours HeatScale returns around its thresholds, using plain red, green and blue as
 * its low, middle and high colours. The scale helper builds the test scales, and near compares the
 * results while allowing for channel rounding. The second test covers a default-constructed scale
 * and a preset from the palette.
 */
#include "ui/HeatScale.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace
{
const juce::Colour red { 0xffff0000 }, green { 0xff00ff00 }, blue { 0xff0000ff };

// Blends round to whole channel values, so a proportion a float ulp off may move a channel by one.
::testing::AssertionResult near (juce::Colour actual, juce::Colour expected)
{
    // A midpoint of 127.5 may come out as 127 or 128, and both are accepted. Alpha gets no such
    // tolerance.
    const auto close = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 1; };
    if (close (actual.getRed(), expected.getRed()) && close (actual.getGreen(), expected.getGreen())
        && close (actual.getBlue(), expected.getBlue()) && actual.getAlpha() == expected.getAlpha())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toString() << " instead of " << expected.toString();
}

HeatScale scale (float t0, float t1, float t3, float t4)
{
    // The third threshold is simply the midpoint of t1 and t3, for example 3 for the ramp below.
    return { t0, t1, (t1 + t3) * 0.5f, t3, t4, red, green, blue };
}
}

TEST (HeatScale, ColourFollowsTheThresholds)
{
    struct Case { const char* what; HeatScale s; float v; juce::Colour expected; };
    // Red up to 1, a blend to green until 2, green until 4, a blend to blue until 5, then blue.
    const auto ramp = scale (1.0f, 2.0f, 4.0f, 5.0f);
    // With no room for a blend the colour jumps: low below 0.5, middle exactly at it, high above.
    const auto step = scale (0.5f, 0.5f, 0.5f, 0.5f);
    // Only the lower blend has any width here: 7.5e-6 lies halfway from 5e-6 to 1e-5, while
    // anything above 1e-5 goes straight to the high colour.
    const auto land = scale (5e-6f, 1e-5f, 1e-5f, 1e-5f);
    const Case cases[] = {
        { "below t0", ramp, 0.5f, red },
        { "at t0 the blend starts from low", ramp, 1.0f, red },
        { "halfway to t1", ramp, 1.5f, red.interpolatedWith (green, 0.5f) },
        { "at t1", ramp, 2.0f, green },
        { "t2 is not a boundary", ramp, 3.1f, green },
        { "at t3", ramp, 4.0f, green },
        { "a quarter to t4", ramp, 4.25f, green.interpolatedWith (blue, 0.25f) },
        { "at t4", ramp, 5.0f, blue },
        { "far above", ramp, 1e9f, blue },
        { "NaN", ramp, std::numeric_limits<float>::quiet_NaN(), red },
        // Equal thresholds skip their blend instead of dividing by zero.
        { "all equal, below", step, 0.4f, red },
        { "all equal, at", step, 0.5f, green },
        { "all equal, above", step, 0.6f, blue },
        { "land scale, between t0 and t1", land, 7.5e-6f, red.interpolatedWith (green, 0.5f) },
        { "land scale, above its equal top", land, 2e-5f, blue },
    };

    // The text of each case identifies the failing row.
    for (const auto& c : cases)
        EXPECT_TRUE (near (c.s.colourAt (c.v), c.expected)) << c.what;
}

TEST (HeatScale, ANewScaleAndThePalettePresets)
{
    // A scale nobody has configured must still give a defined colour.
    const HeatScale fresh;
    EXPECT_EQ (fresh.colourAt (0.7f), Palette::paperWhite);
    EXPECT_FLOAT_EQ (fresh.t2, 0.5f);

    // The velocity scale: dark up to 0.2 m/s, blending to peach at 0.4 m/s.
    const auto& velocity = Palette::microscopeLightPresetB;
    EXPECT_EQ (velocity.colourAt (0.1f), Palette::nearBlack);
    // 0.3 is halfway between 0.2 and 0.4, hence the even mix; the values on either side lie
    // outside the blend and must match exactly.
    EXPECT_TRUE (near (velocity.colourAt (0.3f), Palette::nearBlack.interpolatedWith (Palette::accentPeach, 0.5f)));
    EXPECT_EQ (velocity.colourAt (0.5f), Palette::accentPeach);
}
