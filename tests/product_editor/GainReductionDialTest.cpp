/*
 * Checks GainReductionDial in two parts: the static functions that choose label values and dot
 * steps for a full scale, and the ring segments painted for the values set. Unlike a gain, a value
 * here is a positive reduction. Size and full scale are set first because they fix the radius and
 * angles from which the expected paths are built by hand.
 */
#include "product_editor/GainReductionDial.h"
#include "tests/product_editor/MeterTestKit.h"

#include <gmock/gmock.h>

using namespace metertest;

namespace
{
    using GainReductionDialTest = testsupport::GuiTest;
}

TEST_F (GainReductionDialTest, LabelSetsFollowTheFullScale)
{
    using ::testing::ElementsAre;
    EXPECT_THAT (GainReductionDial::labelValuesFor (2), ElementsAre (0, 1, 2));
    EXPECT_THAT (GainReductionDial::labelValuesFor (4), ElementsAre (0, 2, 4));
    EXPECT_THAT (GainReductionDial::labelValuesFor (9), ElementsAre (0, 3, 6, 9));
    EXPECT_THAT (GainReductionDial::labelValuesFor (12), ElementsAre (0, 4, 8, 12));
    EXPECT_THAT (GainReductionDial::labelValuesFor (32), ElementsAre (0, 8, 16, 24, 32));
    // A full scale without its own label set is cut into four equal steps, here 10 / 4 = 2.5.
    EXPECT_THAT (GainReductionDial::labelValuesFor (10), ElementsAre (0, 2.5f, 5, 7.5f, 10)); // not listed: quarters
    EXPECT_EQ (GainReductionDial::dotStepFor (2), 0.5f);
    EXPECT_EQ (GainReductionDial::dotStepFor (8), 1.0f);
    EXPECT_EQ (GainReductionDial::dotStepFor (12), 0.0f);
}

TEST_F (GainReductionDialTest, ReductionsAreRingSegmentsAlongAQuarterCircle)
{
    GainReductionDial dial;
    dial.setBounds (0, 0, 100, 128); // radius min (100 - 28, (128 - 24) / sqrt 2) = 72
    dial.setFullScale (12.0f);
    EXPECT_FLOAT_EQ (dial.getRadius(), 72.0f);
    // The scale runs over 90 degrees from 45 to 135, so 6 of 12 gives 45 + 90 * 0.5 = 90. Values
    // past full scale stop at 135.
    EXPECT_FLOAT_EQ (dial.angleOf (0.0f), 45.0f);
    EXPECT_FLOAT_EQ (dial.angleOf (6.0f), 90.0f);
    EXPECT_FLOAT_EQ (dial.angleOf (40.0f), 135.0f);
    EXPECT_FLOAT_EQ (dial.angleOf (std::numeric_limits<float>::quiet_NaN()), 45.0f);

    dial.setValue (0, 6.0f);
    RecordingGraphicsContext recorder;
    auto bars = fillsOf (recordPaint (dial, recorder), dial.barColour);
    ASSERT_EQ (bars.size(), 1u);
    juce::Path expected;
    // The circle's box starts at -72, -8 and is 144 wide, which puts the centre at (0, 64), the
    // middle of the left edge.
    expected.addPieSegment (-72, -8, 144, 144, juce::degreesToRadians (45.0f), juce::degreesToRadians (90.0f), 0.51f);
    EXPECT_TRUE (RecordingGraphicsContext::samePath (bars[0]->path, expected, 0.01f));

    // Two channels: concentric rings; mirrored: the arc left of a centre on the right edge.
    dial.setStereo (true);
    dial.setMirrored (true);
    dial.setValue (1, 12.0f);
    bars = fillsOf (recordPaint (dial, recorder), dial.barColour);
    ASSERT_EQ (bars.size(), 2u);
    expected.clear();
    // Channel 0 still holds 6 from before; only its ring width and side change.
    expected.addPieSegment (100 - 72, -8, 144, 144, juce::degreesToRadians (-45.0f), juce::degreesToRadians (-90.0f), 0.75f);
    EXPECT_TRUE (RecordingGraphicsContext::samePath (bars[0]->path, expected, 0.01f));
    expected.clear();
    // The second ring ends at 51.84, inside the first ring's inner edge of 0.75 * 72 = 54.
    const float inner = 0.72f * 72.0f; // the second ring inside the first, full scale reached
    expected.addPieSegment (100 - inner, 64 - inner, 2 * inner, 2 * inner, juce::degreesToRadians (-45.0f), juce::degreesToRadians (-135.0f), 0.65f);
    EXPECT_TRUE (RecordingGraphicsContext::samePath (bars[1]->path, expected, 0.01f));

    dial.setValue (0, 0.0f);
    dial.setValue (1, -3.0f);
    EXPECT_TRUE (fillsOf (recordPaint (dial, recorder), dial.barColour).empty()) << "no reduction, no segment";
}
