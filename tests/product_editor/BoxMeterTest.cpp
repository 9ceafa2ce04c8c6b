/*
 * Checks the layout, scaling and painting of BoxMeter and of its thermometer variant TempBoxMeter.
 * The layout tests read label bounds directly, while the painting tests record a paint and pick
 * the fills out by colour, which needs the meter to be visible first. The mercury is expected as
 * two fills in a fixed order, the bulb's ellipse and then the column, in one colour. Expected
 * thermometer geometry is written for scale 1 and multiplied by the scale under test.
 */
#include "product_editor/TempBoxMeter.h"
#include "tests/product_editor/MeterTestKit.h"
#include "ui/Palette.h"

using namespace metertest;

namespace
{
    using BoxMeterTest = testsupport::GuiTest;

    /** Points on the outline of the bulb ellipse and the corners and edges of the column, slightly inside. */
    std::vector<juce::Point<float>> mercuryPoints (float s)
    {
        std::vector<juce::Point<float>> points;
        // The bulb is painted as a 9 x 9 ellipse from (37, 55.5), which puts its centre at (41.5,
        // 60) with radius 4.5; sampling at 4.45 stays just inside.
        const juce::Point<float> bulbCentre (41.5f * s, 60.0f * s);
        for (int i = 0; i < 32; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * (float) i / 32.0f;
            points.push_back (bulbCentre + juce::Point<float> (std::cos (a), std::sin (a)) * 4.45f * s);
        }
        // A full column covers x 40 to 43 and y 29 to 61 at scale 1, so these samples keep 0.05
        // away from its sides and top. Its lower end overlaps the bulb.
        for (float y = 29.05f; y < 61.0f; y += 0.5f)
            for (const float x : { 40.05f, 41.5f, 42.95f })
                points.push_back ({ x * s, y * s });
        return points;
    }

    /** Whether going left, right, up and down from p each meets the filled path within 40 s pixels. */
    bool enclosedBy (const juce::Path& path, juce::Point<float> p, float s)
    {
        // Each ray advances by 0.1 pixel and could step over anything thinner. A point already
        // inside the path hits at distance 0 in all directions, so callers must also check that
        // the point itself is outside.
        for (const auto direction : { juce::Point<float> (-1, 0), juce::Point<float> (1, 0), juce::Point<float> (0, -1), juce::Point<float> (0, 1) })
        {
            bool hit = false;
            for (float d = 0.0f; d < 40.0f * s && ! hit; d += 0.1f)
                hit = path.contains (p + direction * d);
            if (! hit)
                return false;
        }
        return true;
    }
}

TEST_F (BoxMeterTest, LabelsFollowTheCaptionAndTheScale)
{
    // Without a caption its label has no height, and the plain meter moves value and unit up from
    // y 27 to 0. The thermometer variant keeps its value at 27 even then and places a lower unit
    // label at 30.
    struct Case
    {
        bool temp;
        juce::String caption;
        juce::Rectangle<int> captionBounds, value, unit;
    };
    // 100 x 60 at 1.25 (unit width 25).
    const Case cases[] = {
        { false, "PPM Cut", { 0, 4, 100, 20 }, { 0, 27, 55, 25 }, { 60, 27, 25, 25 } },
        { false, "", { 0, 0, 100, 0 }, { 0, 0, 55, 25 }, { 60, 0, 25, 25 } },
        { true, "", { 0, 0, 100, 0 }, { 0, 27, 55, 25 }, { 60, 30, 25, 23 } },
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<BoxMeter> meter (c.temp ? new TempBoxMeter() : new BoxMeter());
        meter->setCaptionAndUnit (c.caption, "dB");
        meter->setScale (1.25f);
        meter->setBounds (0, 0, 100, 60);
        EXPECT_EQ (meter->getCaptionLabel().getBounds(), c.captionBounds) << c.temp << c.caption;
        EXPECT_EQ (meter->getValueLabel().getBounds(), c.value) << c.temp << c.caption;
        EXPECT_EQ (meter->getUnitLabel().getBounds(), c.unit) << c.temp << c.caption;
    }
}

TEST_F (BoxMeterTest, ScaleGoesToTheLooksEvenWhenTheLayoutStays)
{
    BoxMeter meter;
    meter.setBounds (0, 0, 100, 60);
    meter.setScale (1.5f);
    ASSERT_EQ (meter.getScale(), 1.5f);
    // A look scaled behind the meter's back is put right by the next setScale at the same scale.
    auto* look = dynamic_cast<juce::ScalableLookAndFeel*> (&meter.getValueLabel().getLookAndFeel());
    ASSERT_NE (look, nullptr);
    look->scale = 1.0f;
    meter.setScale (1.5f);
    EXPECT_EQ (look->scale, 1.5f);
    EXPECT_EQ (dynamic_cast<juce::ScalableLookAndFeel&> (meter.getUnitLabel().getLookAndFeel()).scale, 1.5f);
}

TEST_F (BoxMeterTest, TheBoxIsACharcoalRoundedRectangleWhileVisible)
{
    BoxMeter meter;
    meter.setBounds (0, 0, 100, 60);
    meter.setScale (1.5f);
    RecordingGraphicsContext recorder;
    // A JUCE component starts out invisible, and in that state the meter has to draw nothing at
    // all.
    EXPECT_TRUE (recordPaint (meter, recorder).operations().empty());

    meter.setVisible (true);
    recordPaint (meter, recorder);
    ASSERT_EQ (recorder.fills().size(), 1u);
    const auto& box = *recorder.fills()[0];
    EXPECT_EQ (box.fill.colour, Palette::charcoal);
    ASSERT_TRUE (box.roundedRect.has_value());
    EXPECT_EQ (box.roundedRect->area, juce::Rectangle<float> (0, 0, 100, 60));
    EXPECT_FLOAT_EQ (box.roundedRect->cornerWidth, 4.5f);
}

TEST_F (BoxMeterTest, TheMercuryLiesInTheThermometersHollow)
{
    for (const float s : { 1.0f, 1.25f, 1.5f })
    {
        TempBoxMeter meter;
        meter.setVisible (true);
        meter.setScale (s);
        meter.setBounds (0, 0, juce::roundToInt (90 * s), juce::roundToInt (80 * s));
        RecordingGraphicsContext recorder;
        recordPaint (meter, recorder);
        const auto outlines = fillsOf (recorder, juce::Colour (0xff444444));
        // Exactly one fill may have the glass colour, because its path alone stands for the
        // thermometer in the checks below.
        ASSERT_EQ (outlines.size(), 1u);
        const auto& drawn = outlines[0]->path;
        // Shrinking both rectangles to zero size around their centres compares position only; the
        // drawing may be smaller than its area.
        EXPECT_TRUE (nearRect (drawn.getBounds().withSizeKeepingCentre (0, 0), TempBoxMeter::getThermometerArea (s).withSizeKeepingCentre (0, 0),
                               0.01f))
            << "centred in its area at " << s;

        // Clear of the glass, with glass on every side of it: in the hollow.
        for (const auto p : mercuryPoints (s))
        {
            EXPECT_FALSE (drawn.contains (p)) << p.toString() << " at " << s;
            EXPECT_TRUE (enclosedBy (drawn, p, s)) << p.toString() << " at " << s;
        }
    }
}

TEST_F (BoxMeterTest, TheColumnRisesWithTheValueAndIsFullAndPinkFromTheMaximum)
{
    struct Case
    {
        float value, maximum, rise; ///< rise: the column's height above its base, in pixels at scale 1
        bool pink;
    };
    // The rise is 28 x value / maximum, held between 0 and 28: 100 of 200 gives 14, 450 of 200
    // stays at 28 and -30 gives 0. Pink begins when the value equals the maximum, not only above
    // it.
    const Case cases[] = {
        { 0.0f, 200.0f, 0.0f, false },
        { 100.0f, 200.0f, 14.0f, false },
        { 200.0f, 200.0f, 28.0f, true },
        { 450.0f, 200.0f, 28.0f, true },
        { -30.0f, 200.0f, 0.0f, false },
        { 50.0f, 0.0f, 0.0f, true },   // no full scale: an empty column (the value is above it)
        { 50.0f, -5.0f, 0.0f, true },
    };
    for (const float s : { 1.0f, 1.5f })
        for (const auto& c : cases)
        {
            TempBoxMeter meter;
            meter.setVisible (true);
            meter.setScale (s);
            meter.setBounds (0, 0, juce::roundToInt (90 * s), juce::roundToInt (80 * s));
            meter.setValueColour (Palette::cyan);
            meter.setMaximum (c.maximum);
            meter.setMonoValue (c.value);
            RecordingGraphicsContext recorder;
            recordPaint (meter, recorder);
            const auto mercury = fillsOf (recorder, c.pink ? Palette::pink : Palette::cyan);
            // The fills were selected by the expected colour, so mercury painted in the wrong one
            // shows up here as a wrong count.
            ASSERT_EQ (mercury.size(), 2u) << c.value << " " << c.maximum;
            ASSERT_TRUE (mercury[0]->ellipse.has_value());
            EXPECT_TRUE (nearRect (*mercury[0]->ellipse, { 37 * s, 55.5f * s, 9 * s, 9 * s }));
            ASSERT_TRUE (mercury[1]->roundedRect.has_value());
            const float e = c.rise * s;
            // The column reaches 4 pixels below its base into the bulb, so even an empty one is
            // painted 3 x 4. Half full at scale 1.5, e is 21, the top lies at 85.5 - 21 = 64.5 and
            // the height is 6 + 21 = 27.
            EXPECT_TRUE (nearRect (mercury[1]->roundedRect->area, { 40 * s, 57 * s - e, 3 * s, 4 * s + e })) << c.value << " " << c.maximum << " at " << s;
        }
}

TEST_F (BoxMeterTest, ZonesColourTheMercuryWithEachTextRefresh)
{
    // The meter receives the address of the zones, so they are declared before it and destroyed
    // after it.
    const MeterColourZones zones (40, 80, 80, 100, Palette::white, Palette::white, Palette::pink);
    TempBoxMeter meter;
    meter.setVisible (true);
    meter.setBounds (0, 0, 90, 80);
    meter.setMaximum (200.0f);
    meter.setValueColour (Palette::cyan);
    meter.setColourZones (&zones);
    // 150 is below the maximum of 200, so the pink expected later can come only from the zones.
    // Feeding without a text refresh must leave the mercury cyan.
    meter.feedMono (150.0f, false);
    RecordingGraphicsContext recorder;
    EXPECT_EQ (fillsOf (recordPaint (meter, recorder), Palette::cyan).size(), 2u); // no text refresh yet
    meter.feedMono (150.0f, true);
    EXPECT_EQ (fillsOf (recordPaint (meter, recorder), Palette::pink).size(), 2u);
}
