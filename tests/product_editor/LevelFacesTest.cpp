/*
 * Paints three level displays into a recording graphics context and compares the recorded
 * rectangles with positions worked out from range and height. The bounds are chosen to give a
 * simple pixel count per unit, so a wrong mapping shows up as a wrong number. Values that are
 * infinite or not a number are fed in as well, to pin down that what is drawn then stays within a
 * known area.
 */
#include "product_editor/LevelBarPieces.h"
#include "product_editor/LevelDistribution.h"
#include "product_editor/LoudnessFace.h"
#include "tests/product_editor/MeterTestKit.h"

#include <gmock/gmock.h>

using namespace metertest;

namespace
{
    using LevelFacesTest = testsupport::GuiTest;
    const float inf = std::numeric_limits<float>::infinity(), notANumber = std::numeric_limits<float>::quiet_NaN();
}

TEST_F (LevelFacesTest, TheDistributionDrawsABarPerVisibleShare)
{
    LevelDistribution distribution;
    distribution.setBounds (0, 0, 100, 180); // -70..20 over 180 px: 2 px per dB, no gap
    distribution.setShare (0, 0.5f);
    distribution.setShare (-10, 1.0f);
    distribution.setShare (-20, 0.01f);  // not above 0.01: not drawn
    distribution.setShare (-30, notANumber);    // no share
    distribution.setShare (40, 1.0f);    // outside the table: ignored
    EXPECT_EQ (distribution.getShare (-30), 0.0f);
    EXPECT_EQ (distribution.getShare (40), 0.0f);

    RecordingGraphicsContext recorder;
    // The bars come in the order 0, then -10; a share of 0.5 spans half of the 100 px width and a
    // share of 1.0 all of it.
    const auto bars = recordPaint (distribution, recorder).fills();
    ASSERT_EQ (bars.size(), 2u);
    EXPECT_EQ (bars[0]->bounds, juce::Rectangle<float> (0, 40, 50, 2)); // 0 dB: (20 - 0) x 2 from the top
    EXPECT_EQ (bars[0]->fill.colour, juce::Colours::white.withMultipliedBrightness (0.65f));
    EXPECT_EQ (bars[1]->bounds, juce::Rectangle<float> (0, 60, 100, 2));
}

TEST_F (LevelFacesTest, TheLoudnessFaceShowsItsRangeBandLinesAndTexts)
{
    LoudnessFace face;
    face.setBounds (0, 0, 60, 120); // column 100 px over -40..0: 2.5 px per LU
    for (const auto& [channel, value] : { std::pair (0, -10.0f), std::pair (1, -14.0f), std::pair (2, -20.0f), std::pair (3, -12.5f) })
        face.setValue (channel, value);
    RecordingGraphicsContext recorder;
    recordPaint (face, recorder);
    const auto band = fillsOf (recorder, face.barColour.withMultipliedAlpha (0.25f));
    ASSERT_EQ (band.size(), 1u);
    // The band runs between channels 3 and 2: 12.5 x 2.5 = 31.25 down to 20 x 2.5 = 50. Their
    // difference is the 7.5 LU in the text.
    EXPECT_EQ (band[0]->bounds, juce::Rectangle<float> (0, 31.25f, 60, 18.75f));
    // Channel 1 at -14 lies at 35, and its 2 px line is centred there, from 34 to 36.
    EXPECT_EQ (fillsOf (recorder, face.barColour)[0]->bounds, juce::Rectangle<float> (0, 34, 60, 2));
    const auto runs = recorder.glyphRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].text(), "LRA7.5LU");
    EXPECT_EQ (runs[0].typefaceStyle, "Bold");

    face.setValue (3, inf);
    face.setValue (0, notANumber);
    EXPECT_EQ (face.rangeText(), "-");
    for (const auto* op : recordPaint (face, recorder).fills())
        EXPECT_TRUE (face.getLocalBounds().toFloat().contains (op->bounds)) << op->bounds.toString();
}

TEST_F (LevelFacesTest, BarAndPeakPiecesStayInsideTheContentArea)
{
    LevelBarPieces pieces;
    pieces.setRange (-30.0f, 18.0f);
    pieces.setBounds (0, 0, 40, 260);
    pieces.setInsets (0, 10, 0, 10); // 5 px per dB
    EXPECT_EQ (pieces.barFrom (18.0f, 0, 10), juce::Rectangle<float> (0, 10, 10, 240));
    // -6 lies 24 dB below the top, at 10 + 24 x 5 = 130, and the bar reaches from there down to
    // the bottom inset at 250.
    EXPECT_EQ (pieces.barFrom (-6.0f, 0, 10), juce::Rectangle<float> (0, 130, 10, 120));
    EXPECT_TRUE (pieces.barFrom (notANumber, 0, 10).isEmpty());
    EXPECT_EQ (pieces.valueLine (-6.0f, 0, 10, 3), juce::Rectangle<float> (0, 130, 10, 3));
    EXPECT_EQ (pieces.peakSegment (-6.0f, 0.0f, 2, 6), juce::Rectangle<float> (2, 100, 6, 30));
    EXPECT_EQ (pieces.peakTriangle (0.0f, 30, 6).getBounds(), juce::Rectangle<float> (30, 97, 6, 6));

    for (const float v : { inf, -inf, notANumber, 1.0e30f })
    {
        for (int channel = 0; channel < 4; ++channel)
            pieces.setValue (channel, v);
        RecordingGraphicsContext recorder;
        // The allowed area is the content from 10 to 250 plus 3 px at either end, which is half of
        // a 6 px triangle centred on an end of the range.
        for (const auto* op : recordPaint (pieces, recorder).fills())
            EXPECT_TRUE (juce::Rectangle<float> (0, 7, 40, 246).contains (op->bounds)) << v << ": " << op->bounds.toString();
    }
}
