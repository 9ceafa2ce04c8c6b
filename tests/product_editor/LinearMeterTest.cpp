/*
 * Checks a horizontal meter from its layout to its painted marks, labels, value markers and held
 * range bands. A test sets up the meter, gives it a scale through the marks, feeds values and then
 * compares the recorded fills, which it picks out by colour. At scale 1.0 the meter is 300 px wide
 * with a margin of 18 at each side, so 264 px carry the scale, and many expected numbers follow
 * from that. Each recordPaint() starts the recorder afresh, which the tests that paint repeatedly
 * with one recorder depend on.
 */
#include "product_editor/LinearMeter.h"
#include "tests/product_editor/MeterTestKit.h"
#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

using namespace metertest;

namespace
{
    struct LinearMeterTest : testsupport::GuiTest
    {
        /** A meter of the editor's kind at scale s: 300 x 80 at 1.0, scaled like the editor scales bounds. */
        static void setUp (LinearMeter& meter, float s, bool stereo = false)
        {
            meter.setVisible (true);
            meter.setScale (s);
            meter.setStereo (stereo);
            // The bounds have to be scaled here along with setScale(): at 1.25 the meter becomes
            // 375 x 100.
            meter.setBounds (0, 0, juce::roundToInt (300 * s), juce::roundToInt (80 * s));
            meter.setBarColour (Palette::skyBlue);
        }
    };

    // The expected tracks for one scale and channel mode; second stays an empty rectangle for a
    // mono meter.
    struct TrackCase
    {
        float scale;
        bool stereo;
        juce::Rectangle<int> first, second;
    };
}

TEST_F (LinearMeterTest, TracksAreLaidOutFromTheScaledTermsAtEveryScale)
{
    // The width is the scale's length plus one marker width: 300 - 36 + 5 = 269, and at 1.25, 375
    // - 46 + 6.25 = 335.25, rounded to 335. Two stereo tracks and their gap fill the height of the
    // mono track: 12 + 2 + 12 = 26 at 1.0 and 15 + 3 + 15 = 33 at 1.25.
    const TrackCase cases[] = {
        { 1.0f, false, { 16, 33, 269, 26 }, {} },
        { 1.0f, true, { 16, 33, 269, 12 }, { 16, 47, 269, 12 } },
        { 1.25f, false, { 21, 42, 335, 33 }, {} },
        { 1.25f, true, { 21, 42, 335, 15 }, { 21, 60, 335, 15 } },
        { 1.5f, false, { 24, 50, 404, 39 }, {} },
        { 1.5f, true, { 24, 50, 404, 18 }, { 24, 71, 404, 18 } },
    };
    for (const auto& c : cases)
    {
        LinearMeter meter;
        setUp (meter, c.scale, c.stereo);
        EXPECT_EQ (meter.getFirstBar(), c.first) << c.scale << (c.stereo ? " stereo" : "");
        EXPECT_EQ (meter.getSecondBar(), c.second) << c.scale << (c.stereo ? " stereo" : "");
        EXPECT_FLOAT_EQ (meter.getMarkerWidth(), 5.0f * c.scale);
    }

    // Labels underneath: third = (300 - 36) / 3 = 88 at 1.0.
    LinearMeter meter;
    setUp (meter, 1.0f);
    // The boxes overlap on purpose of the expected layout: the caption is 88 + 40 wide and ends at
    // 138, while the value starts at 10 + 88 + 20 = 118. The unit keeps the plain 88 and ends at
    // 290, 10 px from the right edge.
    EXPECT_EQ (meter.getCaptionLabel().getBounds(), juce::Rectangle<int> (10, 56, 128, 20));
    EXPECT_EQ (meter.getValueLabel().getBounds(), juce::Rectangle<int> (118, 55, 138, 20));
    EXPECT_EQ (meter.getUnitLabel().getBounds(), juce::Rectangle<int> (202, 56, 88, 20));
    meter.hideLabels();
    EXPECT_FALSE (meter.getCaptionLabel().isVisible() || meter.getValueLabel().isVisible() || meter.getUnitLabel().isVisible());
}

TEST_F (LinearMeterTest, MarksAreOnePixelWideAtTruncatedPositionsAndFollowTheScale)
{
    for (const float s : { 1.0f, 1.5f })
    {
        LinearMeter meter;
        setUp (meter, s);
        meter.setScaleMarks ({ 10.0f, 33.3f }, { 0.0f, 250.0f }, {}, {}, 0.0f, 250.0f);
        const float margin = (float) meter.getMargin();
        // Pixels per unit: 264 / 250 = 1.056 at scale 1.0. The mark at 33.3 then lies at 35.16 +
        // 18 = 53.16 and is drawn at 53.
        const float ppu = (300.0f * s - 2.0f * margin) / 250.0f;
        // The two terms are rounded separately. At 1.5 they are 4.5 and 39, giving 5 + 39 = 44,
        // where rounding halves to even would give 43.
        const float baseline = std::floor (3 * s + 0.5f) + std::floor (26 * s + 0.5f); // halves round up

        juce::Path minor, major;
        for (const float m : { 10.0f, 33.3f })
            minor.addRectangle ((float) (int) (m * ppu + margin), baseline - 2 * s, 1.0f, 2 * s);
        // Major ticks are twice as tall as minor ones, and both kinds end on the same baseline.
        // Only the height follows the scale; the width stays at 1 px.
        for (const float m : { 0.0f, 250.0f })
            major.addRectangle ((float) (int) (m * ppu + margin), baseline - 4 * s, 1.0f, 4 * s);
        EXPECT_TRUE (RecordingGraphicsContext::samePath (meter.getMinorTickPath(), minor)) << s;
        EXPECT_TRUE (RecordingGraphicsContext::samePath (meter.getMajorTickPath(), major)) << s;

        RecordingGraphicsContext recorder;
        recordPaint (meter, recorder);
        const auto minorFills = fillsOf (recorder, juce::Colour (0xff4c4c4c));
        const auto majorFills = fillsOf (recorder, juce::Colours::white);
        // All ticks of a kind are filled as one path, so there is a single fill per colour however
        // many marks there are.
        ASSERT_EQ (minorFills.size(), 1u);
        ASSERT_EQ (majorFills.size(), 1u);
        EXPECT_TRUE (RecordingGraphicsContext::samePath (minorFills[0]->path, minor));
        EXPECT_TRUE (RecordingGraphicsContext::samePath (majorFills[0]->path, major));
    }
}

TEST_F (LinearMeterTest, LabelsAreCentredOnTheirTruncatedPositionsWithTheirBaselineUnderTheTicks)
{
    LinearMeter meter;
    setUp (meter, 1.25f);
    meter.setScaleMarks ({}, {}, { 0.0f, 125.0f, 250.0f }, { "0", "125" }, 0.0f, 250.0f); // the third has no text
    RecordingGraphicsContext recorder;
    recordPaint (meter, recorder);
    const auto runs = recorder.glyphRuns(); // both labels in one font and colour: one run
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].text(), "0125");
    EXPECT_EQ (runs[0].typefaceStyle, "Semibold");
    EXPECT_FLOAT_EQ (runs[0].height, 15.0f * 1.25f);
    // Glyph 0 is the label "0", so glyph 1 is the first character of "125" and gives that label's
    // left edge and baseline.
    EXPECT_FLOAT_EQ (runs[0].positions[1].y, 21.0f); // R(17 x 1.25)
    // The scale is 375 - 2 x 23 = 329 px long, so 125 lies at 164.5, cut to 164, plus the margin
    // of 23: a centre of 187.
    const float centre = (float) ((int) (125.0f * (375.0f - 46.0f) / 250.0f) + 23);
    juce::GlyphArrangement text;
    text.addLineOfText (EmbeddedFonts::getSemiBoldFont (15.0f * 1.25f), "125", 0.0f, 0.0f);
    EXPECT_NEAR (runs[0].positions[1].x, centre - text.getBoundingBox (0, -1, true).getWidth() * 0.5f, 0.01f);
}

TEST_F (LinearMeterTest, ADegenerateScaleDrawsNoMarkTrackOrMarker)
{
    LinearMeter meter;
    setUp (meter, 1.0f, true);
    // The scale's minimum and maximum are equal, so there is no pixels-per-unit factor to place
    // anything with. Marks, labels and both values are supplied all the same, to show that none of
    // them is painted.
    meter.setScaleMarks ({ 1.0f }, { 5.0f }, { 5.0f }, { "5" }, 5.0f, 5.0f);
    meter.setStereoValue (5.0f, 7.0f);
    EXPECT_TRUE (meter.getMinorTickPath().isEmpty());
    EXPECT_TRUE (meter.getMajorTickPath().isEmpty());
    RecordingGraphicsContext recorder;
    EXPECT_TRUE (recordPaint (meter, recorder).operations().empty());
}

TEST_F (LinearMeterTest, MarkersFollowValuesAndStopWithHalfTheirWidthBeyondTheScaleEnd)
{
    struct Case
    {
        float value, markerCentre; ///< value on a 0..250 scale; the expected x of the marker's centre at 1.0
    };
    // 300 wide at 1.0: margin 18, 264 px over 250 units.
    for (const auto& c : { Case { 125.0f, 18.0f + 132.0f }, Case { 300.0f, 282.0f }, Case { -40.0f, 18.0f } })
    {
        LinearMeter meter;
        setUp (meter, 1.0f);
        // The marks are empty because only the 0..250 range matters here.
        meter.setScaleMarks ({}, {}, {}, {}, 0.0f, 250.0f);
        meter.setShowRange (false);
        meter.setMonoValue (c.value);
        RecordingGraphicsContext recorder;
        recordPaint (meter, recorder);
        const auto markers = fillsOf (recorder, Palette::skyBlue);
        ASSERT_EQ (markers.size(), 1u) << c.value;
        // Values beyond the scale are held at its ends: 300 is drawn like 250, centred at 18 + 264
        // = 282. At the lower end the marker starts at 18 - 2.5 = 15.5, half a pixel before the
        // clip, so the recorded bounds are those before clipping.
        EXPECT_EQ (markers[0]->bounds, juce::Rectangle<float> (c.markerCentre - 2.5f, 33.0f, 5.0f, 26.0f)) << c.value;
        // The track is the clip: (x, y, width, 2 x height + 4).
        EXPECT_EQ (markers[0]->clip, juce::Rectangle<int> (16, 33, 269, 56)) << c.value;
    }
}

TEST_F (LinearMeterTest, HeldRangeBandsAreFaintAndStayInsideTheirTrack)
{
    LinearMeter meter;
    setUp (meter, 1.0f, true);
    meter.setScaleMarks ({}, {}, {}, {}, 0.0f, 250.0f);
    meter.setStereoValue (50.0f, 100.0f);
    meter.setStereoValue (100.0f, 200.0f);
    // A value joins its channel's range only when the next one arrives, which is why 0 and 250 do
    // not widen the bands yet.
    meter.setStereoValue (0.0f, 250.0f); // ranges: 50..100 (the last value not yet held) and 100..200

    RecordingGraphicsContext recorder;
    recordPaint (meter, recorder);
    const auto bands = fillsOf (recorder, Palette::skyBlue.withAlpha ((juce::uint8) 26));
    ASSERT_EQ (bands.size(), 2u);
    const float ppu = 264.0f / 250.0f;
    // A band reaches half a marker width beyond its range at both ends: it starts at 18 + 52.8 -
    // 2.5 = 68.3 and is 52.8 + 5 = 57.8 wide.
    EXPECT_TRUE (nearRect (bands[0]->bounds, { 18.0f + 50.0f * ppu - 2.5f, 33.0f, 50.0f * ppu + 5.0f, 12.0f }));
    EXPECT_TRUE (nearRect (bands[1]->bounds, { 18.0f + 100.0f * ppu - 2.5f, 47.0f, 100.0f * ppu + 5.0f, 12.0f }));

    // A band reaching past the track's start is moved inside it.
    meter.extendRanges (-100.0f, 100.0f);
    recordPaint (meter, recorder);
    const auto moved = fillsOf (recorder, Palette::skyBlue.withAlpha ((juce::uint8) 26));
    ASSERT_EQ (moved.size(), 2u);
    // -100 lies far left of the meter; the track starts at 16, and the band is moved to exactly
    // there.
    EXPECT_FLOAT_EQ (moved[0]->bounds.getX(), 16.0f);

    meter.setShowRange (false);
    recordPaint (meter, recorder);
    EXPECT_TRUE (fillsOf (recorder, Palette::skyBlue.withAlpha ((juce::uint8) 26)).empty());
}

TEST_F (LinearMeterTest, ZonesColourBothChannelsFromTheFirstValue)
{
    // The meter takes a pointer to the zones, so they are declared first and outlive it.
    const MeterColourZones zones (-0.5f, -0.1f, 0.1f, 0.5f, Palette::pink, Palette::skyBlue, Palette::skyBlue);
    LinearMeter meter;
    setUp (meter, 1.0f, true);
    meter.setScaleMarks ({}, {}, {}, {}, -1.0f, 1.0f);
    meter.setColourZones (&zones);
    meter.setShowRange (false);
    meter.setStereoValue (-0.8f, 0.0f);
    RecordingGraphicsContext recorder;
    recordPaint (meter, recorder);
    // -0.8 is below the lowest limit and gives pink. The second channel's 0.0 lies in the middle
    // zone, yet its marker is pink too, because the first value decides for both. Sky blue is also
    // the plain bar colour from setUp(), so its absence shows that the zones replace it.
    EXPECT_EQ (fillsOf (recorder, Palette::pink).size(), 2u);
    EXPECT_TRUE (fillsOf (recorder, Palette::skyBlue).empty());
}

TEST_F (LinearMeterTest, AutoRangeTakesTheScaleFromTheMarks)
{
    struct Case
    {
        juce::Array<float> minor, major;
        float min, max;
    };
    // The ends come from the first and last entries of both lists. The two lists are not treated
    // alike when empty: without minor marks the major ones stand alone and the minimum stays 10,
    // while without major marks a 0 takes part and pulls the minimum from 4 to 0.
    const Case cases[] = {
        { {}, { 10.0f, 50.0f }, 10.0f, 50.0f },
        { { 5.0f, 60.0f }, { 10.0f, 50.0f }, 5.0f, 60.0f },
        { { 40.0f, 3.0f }, { 35.0f, 5.0f }, 40.0f, 3.0f },   // descending marks keep their direction
        { { 4.0f, 9.0f }, {}, 0.0f, 9.0f },                  // a missing major entry counts as 0
        { {}, {}, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        LinearMeter meter;
        // The meter has no bounds or scale factor here; the range is derived from the marks alone.
        meter.setScaleMarksAutoRange (c.minor, c.major, {}, {});
        EXPECT_EQ (meter.getScaleMin(), c.min);
        EXPECT_EQ (meter.getScaleMax(), c.max);
    }
}
