/*
 * Checks what a peak readout shows and when it draws. Values go in through setValue, and the
 * result is read back as formatted text, as the areas a repaint recorder collects on update, or as
 * the glyph runs of a painted component. The timed readout takes its clock from the test, so its
 * first 200 ms are stepped through without waiting.
 */
#include "product_editor/TimedPeakReadout.h"
#include "tests/product_editor/MeterTestKit.h"

#include <gmock/gmock.h>

using namespace metertest;

namespace
{
    using PeakReadoutTest = testsupport::GuiTest;
}

TEST_F (PeakReadoutTest, ShowsTheValueLessTheReferenceWithOneDecimalAndSilenceAsDots)
{
    struct Case
    {
        float value;
        int mode;
        float reference;
        const char* text;
    };
    // Mode 0 ignores the reference and mode 1 subtracts it: 1.0 with a reference of -14 reads 1.0
    // in mode 0 and 1 + 14 = 15.0 in mode 1. At -160 the text turns to dots while -159.9 is still
    // a number; minus infinity and NaN give dots too.
    const Case cases[] = {
        { -3.04f, 0, 0.0f, "-3.0" },    { -0.04f, 0, 0.0f, "0.0" },   { 2.96f, 1, 3.0f, "0.0" }, // never "-0.0"
        { 1.0f, 1, -14.0f, "15.0" },    { 1.0f, 0, -14.0f, "1.0" },   { -160.0f, 0, 0.0f, "..." },
        { -159.9f, 0, 0.0f, "-159.9" }, { -std::numeric_limits<float>::infinity(), 0, 0.0f, "..." },
        { std::numeric_limits<float>::quiet_NaN(), 0, 0.0f, "..." },
    };
    for (const auto& c : cases)
    {
        PeakReadout readout;
        readout.setReferenceMode (c.mode);
        readout.setReferenceValue (c.reference);
        readout.setValue (0, c.value);
        EXPECT_EQ (readout.formatText(), c.text) << c.value << " mode " << c.mode;
    }
}

TEST_F (PeakReadoutTest, OnlyANewTextRepaintsAndOnlyTheStrip)
{
    PeakReadout readout;
    readout.setScale (1.25f);
    readout.setBounds (0, 0, 80, 70);
    readout.setCaption ("Peak");
    auto& repaints = RepaintRecorder::install (readout);
    readout.setValue (0, -6.0f);
    readout.update();
    // With a scale of 1.25 the strip is x = R(8.75) = 9, y = R(3.75) = 4, width 80 - 18 = 62 and
    // height 30 - 8 = 22.
    EXPECT_THAT (repaints.areas, ::testing::ElementsAre (juce::Rectangle<int> (9, 4, 62, 22))); // R(7 s), R(3 s), w - 2 R(7 s), R(24 s) - 2 R(3 s)
    repaints.areas.clear();
    readout.setValue (0, -6.01f); // the same text
    readout.update();
    EXPECT_TRUE (repaints.areas.empty());
    readout.setCachedComponentImage (nullptr);

    RecordingGraphicsContext recorder;
    const auto runs = recordPaint (readout, recorder).glyphRuns();
    ASSERT_EQ (runs.size(), 2u);
    EXPECT_EQ (runs[0].text(), "-6.0");
    EXPECT_FLOAT_EQ (runs[0].height, 30.0f);
    EXPECT_EQ (runs[1].text(), "Peak");
    EXPECT_EQ (runs[1].typefaceStyle, "Bold");
}

TEST_F (PeakReadoutTest, TheTimedReadoutWarnsOnlyAfterItsFirst200Milliseconds)
{
    juce::uint32 now = 1000;
    TimedPeakReadout readout ([&now] { return now; });
    readout.setBounds (0, 0, 80, 70);
    readout.setThreshold (0, 0.0f);
    readout.setThreshold (1, -1.0f);
    auto colourAt = [&] (juce::uint32 t, float value, int mode = 0)
    {
        now = t;
        readout.setReferenceMode (mode);
        readout.setValue (0, value);
        RecordingGraphicsContext recorder;
        return recordPaint (readout, recorder).glyphRuns().front().fill.colour;
    };
    const auto normal = readout.textColour, warning = readout.warningColour;
    EXPECT_EQ (colourAt (1000, 6.0f), normal);
    EXPECT_EQ (colourAt (1199, 6.0f), normal) << "whatever the value";
    EXPECT_EQ (colourAt (1200, 6.0f), warning);
    EXPECT_EQ (colourAt (1300, 0.01f), normal) << "not more than 0.01 above";
    EXPECT_EQ (colourAt (1300, 0.02f), warning);
    // The reference of 3 turns 2.0 into -1.0, which equals the threshold of mode 1, and 2.5 into
    // -0.5, which is above it.
    readout.setReferenceValue (3.0f);
    EXPECT_EQ (colourAt (1300, 2.0f, 1), normal) << "-1.0 shown: at the threshold of mode 1";
    EXPECT_EQ (colourAt (1300, 2.5f, 1), warning);

    // The colour alone changing at 200 ms repaints the strip.
    now = 5000;
    TimedPeakReadout fresh ([&now] { return now; });
    fresh.setBounds (0, 0, 80, 70);
    fresh.setValue (0, 6.0f);
    fresh.update();
    // Installed after the first update, so the repaint for the new text is not counted; what
    // follows at 5200, 200 ms after construction, can come from the colour alone.
    auto& repaints = RepaintRecorder::install (fresh);
    fresh.update();
    EXPECT_TRUE (repaints.areas.empty());
    now = 5200;
    fresh.update();
    EXPECT_EQ (repaints.areas.size(), 1u);
    fresh.setCachedComponentImage (nullptr);
}
