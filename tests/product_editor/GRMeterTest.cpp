/*
 * Feeds a GRMeter gains in dB, where a negative gain means reduction, and checks what comes out of
 * it: the positive reduction stored for a channel, the over-range calls to listeners, and the
 * areas filled and repainted. Every meter passes through setUp before its first gain, because the
 * expected rectangles rest on that fixed scale. setGainReduction drives all the tests; getValue
 * and getBar read the state it leaves, while recorders capture the painting and the repaint
 * requests.
 */
#include "product_editor/GRMeter.h"
#include "tests/product_editor/MeterTestKit.h"
#include "ui/Palette.h"

#include <gmock/gmock.h>

using namespace metertest;

namespace
{
    struct GRMeterTest : testsupport::GuiTest
    {
        /** The editor's range -6..0 over 120 px: 20 px per dB. */
        static void setUp (GRMeter& meter, int width = 20)
        {
            // JUCE drops repaint requests of a hidden component, so the repaint test depends on
            // this.
            meter.setVisible (true);
            meter.setRange (-6.0f, 0.0f);
            meter.setBounds (0, 0, width, 120);
            meter.barColour = Palette::skyBlue;
        }

        struct OverRangeCounter : GRMeter::Listener
        {
            void gainReductionOverRange (GRMeter*) override { ++count; }
            int count = 0;
        };
    };
}

TEST_F (GRMeterTest, GainsBecomeReductionsThatMoveByMoreThanAHundredthOfADecibel)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<float> gains;
        float stored;
    };
    // Stored values are negated gains limited to 0..7, which is the 6 dB span plus 1 dB. The last
    // gain of a case decides: after -4, a gain of -4.005 differs by only 0.005 and leaves 4.0 in
    // place.
    const Case cases[] = {
        { "a reduction of 3 dB", { -3.0f }, 3.0f },
        { "a gain above the range's top is none", { -3.0f, 2.0f }, 0.0f },
        { "a change within 0.01 dB is not stored", { -4.0f, -4.005f }, 4.0f },
        { "a change beyond it is", { -4.0f, -4.02f }, 4.02f },
        { "not a number is no reduction", { -3.0f, nan }, 0.0f },
        { "a gain of 0 (-inf dB) stays just beyond the span", { -inf }, 7.0f },
        { "so does a huge reduction", { -500.0f }, 7.0f },
    };
    for (const auto& c : cases)
    {
        GRMeter meter;
        setUp (meter);
        for (const float gain : c.gains)
            meter.setGainReduction (0, gain);
        EXPECT_FLOAT_EQ (meter.getValue (0), c.stored) << c.name;
        // The 7 dB limit times 20 px per dB gives 140, so even an infinite reduction yields a
        // finite rectangle.
        EXPECT_TRUE (std::isfinite (meter.getBar (0).getBottom()) && meter.getBar (0).getBottom() <= 140.0f) << c.name;
    }
}

TEST_F (GRMeterTest, OverTheSpanListenersHearAtOnceThenEveryTwentySixCalls)
{
    GRMeter meter;
    setUp (meter);
    OverRangeCounter counter;
    meter.addListener (&counter);

    std::vector<int> notifiedAt;
    for (int call = 1; call <= 60; ++call)
    {
        const int before = counter.count;
        meter.setGainReduction (0, -6.5f);
        if (counter.count != before)
            notifiedAt.push_back (call);
    }
    // Each notice is followed by 25 silent calls: 1 + 26 = 27 and 27 + 26 = 53. The next would
    // fall on call 79, past the end of the loop.
    EXPECT_THAT (notifiedAt, ::testing::ElementsAre (1, 27, 53));

    meter.setGainReduction (0, -2.0f); // back in range: the next excursion tells at once
    // Only 9 calls after the notice at 53, so the count can reach 4 only if the call in range
    // ended the silence.
    meter.setGainReduction (0, -6.5f);
    EXPECT_EQ (counter.count, 4);

    // The second channel counts only on a stereo meter.
    GRMeter mono;
    setUp (mono);
    OverRangeCounter monoCounter;
    mono.addListener (&monoCounter);
    mono.setGainReduction (1, -9.0f);
    EXPECT_EQ (monoCounter.count, 0);
    mono.setStereo();
    mono.setGainReduction (1, -9.0f);
    EXPECT_EQ (monoCounter.count, 1);
}

TEST_F (GRMeterTest, BarsGrowDownFromTheTopWithAMarkerAtTheirEnd)
{
    GRMeter mono;
    setUp (mono);
    mono.setGainReduction (0, -3.0f);
    EXPECT_EQ (mono.getBar (0), juce::Rectangle<float> (0, 0, 20, 60));
    // The marker is 4 px high and centred on the bar's end at 60, so it spans 58 to 62.
    EXPECT_EQ (mono.getMarker (0), juce::Rectangle<float> (0, 58, 20, 4));

    RecordingGraphicsContext recorder;
    recordPaint (mono, recorder);
    // The order matters: background first, then the dimmed bar, then the marker over the bar's
    // end.
    EXPECT_THAT (recorder.fills(), ::testing::ElementsAre (::testing::Field (&Op::bounds, juce::Rectangle<float> (0, 0, 20, 120)),
                                                           ::testing::Field (&Op::bounds, juce::Rectangle<float> (0, 0, 20, 60)),
                                                           ::testing::Field (&Op::bounds, juce::Rectangle<float> (0, 58, 20, 4))));
    EXPECT_EQ (recorder.fills()[0]->fill.colour, Palette::charcoal);
    EXPECT_EQ (recorder.fills()[1]->fill.colour, Palette::skyBlue.withMultipliedBrightness (0.3f));
    EXPECT_EQ (recorder.fills()[2]->fill.colour, Palette::skyBlue);

    // Two channels share the width with a 2 px gap: halves of (22 - 2) / 2.
    GRMeter stereo;
    setUp (stereo, 22);
    stereo.setStereo();
    stereo.setGainReduction (0, -1.0f);
    stereo.setGainReduction (1, -2.5f);
    EXPECT_EQ (stereo.getBar (0), juce::Rectangle<float> (0, 0, 10, 20));
    EXPECT_EQ (stereo.getBar (1), juce::Rectangle<float> (12, 0, 10, 50));
    recordPaint (stereo, recorder);
    const auto columns = fillsOf (recorder, Palette::charcoal);
    // The mono paint already made one charcoal fill, so a count of 2 also needs recordPaint to
    // start a fresh recording.
    ASSERT_EQ (columns.size(), 2u);
    EXPECT_EQ (columns[1]->bounds, juce::Rectangle<float> (12, 0, 10, 120));
}

TEST_F (GRMeterTest, AChangeRepaintsTheBandAroundTheBarEndOnly)
{
    GRMeter meter;
    setUp (meter);
    meter.setGainReduction (0, -1.0f);
    // Installed after the first gain, so that gain's own repaint is not in the list.
    auto& repaints = RepaintRecorder::install (meter);
    meter.setGainReduction (0, -2.0f); // bar end 20 -> 40, marker reach 2 + 3
    EXPECT_THAT (repaints.areas, ::testing::ElementsAre (juce::Rectangle<int> (0, 15, 20, 30))) << "a pixel to spare each side, cut to the meter";
    repaints.areas.clear();
    meter.setGainReduction (0, -2.0f);
    meter.update();
    EXPECT_TRUE (repaints.areas.empty());
    meter.setCachedComponentImage (nullptr);
}
