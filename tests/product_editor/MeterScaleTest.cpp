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

TEST_F (MeterScaleTest, LabelsMoveWithTheUIScaleAlongBothAxes)
{
    // A right-aligned label ends at its x: its first glyph stands one text width to the left of it.
    const auto expectLabels = [] (const RecordingGraphicsContext& recorder, const std::vector<juce::String>& texts,
                                  const std::vector<float>& baselines, float right)
    {
        const auto runs = recorder.glyphRuns();
        ASSERT_EQ (runs.size(), texts.size());
        for (size_t k = 0; k < runs.size(); ++k)
        {
            SCOPED_TRACE (texts[k]);
            EXPECT_EQ (runs[k].text(), texts[k]);
            EXPECT_FLOAT_EQ (runs[k].positions[0].y, baselines[k]);
            EXPECT_NEAR (runs[k].positions[0].x + runs[k].font.getStringWidthFloat (texts[k]), right, 0.01f);
        }
    };

    // Level scale, range -30..18, a label every 12 dB, 10 px per dB below a top inset of 10 s. Row of d:
    // trunc (top + (18 - d) x 10 + 0.5); baseline R(4 s) below it; right edge at 40 - R(8 s).
    struct LevelCase
    {
        float scale;
        std::vector<float> baselines; ///< -24, -12, 0, 12
        float right;
    };
    for (const auto& c : { LevelCase { 1.25f, { 433 + 5, 313 + 5, 193 + 5, 73 + 5 }, 30 },
                           LevelCase { 1.5f, { 435 + 6, 315 + 6, 195 + 6, 75 + 6 }, 28 } })
    {
        SCOPED_TRACE (c.scale);
        LevelMeterScale scale;
        scale.setVisible (true);
        scale.setScale (c.scale);
        scale.setRange (-30.0f, 18.0f);
        scale.setLabelStep (12);
        scale.setInsets (0.0f, 10.0f * c.scale, 0.0f, 10.0f * c.scale);
        scale.setBounds (0, 0, 40, 480 + juce::roundToInt (20.0f * c.scale));
        RecordingGraphicsContext recorder;
        expectLabels (recordPaint (scale, recorder), { "-24", "-12", "0", "12" }, c.baselines, c.right);
    }

    // Gain-reduction scale, range -6..0, 30 px per dB below a top inset of 10 s (a label every third row, no
    // sub-marks at either scale). Row i at 30 i + trunc (top); baseline trunc (4 s + row); right edge as above.
    struct GRCase
    {
        float scale;
        std::vector<float> baselines; ///< "0", "-3", "-6"
        float right;
    };
    for (const auto& c : { GRCase { 1.25f, { 12 + 5, 102 + 5, 192 + 5 }, 30 }, GRCase { 1.5f, { 15 + 6, 105 + 6, 195 + 6 }, 28 } })
    {
        SCOPED_TRACE (c.scale);
        GRMeterScale scale;
        scale.setVisible (true);
        scale.setScale (c.scale);
        scale.setRange (-6.0f, 0.0f);
        scale.setInsets (0.0f, 10.0f * c.scale, 0.0f, 10.0f * c.scale);
        scale.setBounds (0, 0, 40, 180 + juce::roundToInt (20.0f * c.scale));
        RecordingGraphicsContext recorder;
        expectLabels (recordPaint (scale, recorder), { "0", "-3", "-6" }, c.baselines, c.right);
    }
}
