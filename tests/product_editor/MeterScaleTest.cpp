#include "product_editor/GRMeterScale.h"
#include "product_editor/LevelMeterScale.h"
#include "tests/product_editor/MeterTestKit.h"

#include <gmock/gmock.h>

using namespace metertest;

namespace
{
    using MeterScaleTest = testsupport::GuiTest;

    std::vector<juce::String> labelTexts (const RecordingGraphicsContext& recorder)
    {
        std::vector<juce::String> texts;
        for (const auto& run : recorder.glyphRuns())
            texts.push_back (run.text());
        return texts;
    }

    /** Outlined marks of a colour at scale 1: one pixel high, JUCE draws each as its top edge alone. */
    size_t marksOf (const RecordingGraphicsContext& recorder, juce::Colour colour)
    {
        return fillsOf (recorder, colour).size();
    }
}

TEST_F (MeterScaleTest, GRScaleLabelsAndMarksFollowTheRowHeight)
{
    struct Case
    {
        float pxPerDb;
        std::vector<juce::String> labels;
        size_t subMarks; ///< over the rows drawn
        float top = 0.0f; ///< the range's top; its bottom is 6 dB lower
    };
    const juce::Colour subMarkColour = juce::Colours::white.withAlpha ((juce::uint8) 0x7f);
    // Range -6..0 with insets of 10 above and below.
    const Case cases[] = {
        { 20.0f, { "0", "-3", "-6" }, 0 },
        { 30.0f, { "0", "-3", "-6" }, 2 * 7 },  // 7 rows of 2 sub-marks
        { 10.0f, { "0", "-6" }, 0 },            // closer than 14 px: every sixth row
        { 20.0f, { "2", "-1", "-4" }, 0, 2.0f }, // a range above 0 dB: rows read top - row
    };
    for (const auto& c : cases)
    {
        GRMeterScale scale;
        scale.setVisible (true);
        scale.setRange (c.top - 6.0f, c.top);
        scale.setBounds (0, 0, 30, juce::roundToInt (6 * c.pxPerDb) + 20);
        scale.setInsets (0.0f, 10.0f, 0.0f, 10.0f);
        RecordingGraphicsContext recorder;
        recordPaint (scale, recorder);
        EXPECT_EQ (labelTexts (recorder), c.labels) << c.pxPerDb;
        EXPECT_EQ (marksOf (recorder, subMarkColour), c.subMarks) << c.pxPerDb;
    }

    // Label rows: "0" right-aligned at x 22 with its baseline 4 px under the row at y 10; "-3" three rows down.
    GRMeterScale scale;
    scale.setVisible (true);
    scale.setRange (-6.0f, 0.0f);
    scale.setBounds (0, 0, 30, 140);
    scale.setInsets (0.0f, 10.0f, 0.0f, 10.0f);
    RecordingGraphicsContext recorder;
    const auto runs = recordPaint (scale, recorder).glyphRuns();
    ASSERT_EQ (runs.size(), 3u);
    EXPECT_FLOAT_EQ (runs[0].positions[0].y, 14.0f);
    EXPECT_FLOAT_EQ (runs[1].positions[0].y, 74.0f);
    EXPECT_EQ (runs[0].typefaceStyle, "Regular");
    const auto majors = recorder.fills();
    EXPECT_TRUE (std::any_of (majors.begin(), majors.end(), [] (const Op* op) { return op->bounds == juce::Rectangle<float> (27, 70, 3, 1); }));
}

TEST_F (MeterScaleTest, ScalesWithoutPixelsPerDecibelPaintNothing)
{
    GRMeterScale grScale;
    LevelMeterScale levelScale;
    for (ScalableView* view : { static_cast<ScalableView*> (&grScale), static_cast<ScalableView*> (&levelScale) })
    {
        view->setVisible (true);
        RecordingGraphicsContext recorder;
        EXPECT_TRUE (recordPaint (*view, recorder).operations().empty()) << "before the first layout";
        view->setBounds (0, 0, 30, 0);
        EXPECT_TRUE (recordPaint (*view, recorder).operations().empty()) << "zero height";
        view->setBounds (0, 0, 30, 120);
        view->setRange (-6.0f, -6.0f);
        EXPECT_TRUE (recordPaint (*view, recorder).operations().empty()) << "zero span";
    }
    levelScale.setLabelStep (0);
    EXPECT_EQ (levelScale.getLabelStep(), 1);
}

TEST_F (MeterScaleTest, LevelScaleLabelsEveryStepWithTheTopAtTheTopInset)
{
    LevelMeterScale scale;
    scale.setVisible (true);
    scale.setRange (-30.0f, 18.0f);
    scale.setLabelStep (3);
    scale.setBounds (0, 0, 30, 500); // insets 10 and 10: 480 px over 48 dB
    RecordingGraphicsContext recorder;
    recordPaint (scale, recorder);

    std::vector<juce::String> expected;
    for (int d = -30; d <= 18; d += 3)
        expected.push_back (juce::String (d));
    EXPECT_EQ (labelTexts (recorder), expected);

    const auto runs = recorder.glyphRuns();
    EXPECT_FLOAT_EQ (runs.back().positions[0].y, 14.0f) << "18 at the top inset, baseline 4 below";
    EXPECT_FLOAT_EQ (runs.front().positions[0].y, 494.0f);
    EXPECT_EQ (runs.front().typefaceStyle, "Semibold");
    EXPECT_EQ (marksOf (recorder, juce::Colours::white.withMultipliedBrightness (0.3f)), 48u) << "a minor mark every dB";
    EXPECT_EQ (marksOf (recorder, juce::Colours::white.withMultipliedBrightness (0.9f)), expected.size());
}
