/*
 * Drives a four-column level meter through setValue() and update(), then checks the painted
 * rectangles, the repainted areas and the handling of mouse presses. Values arrive on eight
 * channels: 0 and 1 are the levels of the outer columns, 2 and 3 their holds, 4 and 5 the inner
 * levels, 6 and 7 the inner holds. Bars are painted in a dimmed colour and lines in the full one,
 * which is how the tests tell them apart.
 */
#include "product_editor/LevelMeterComponent.h"
#include "tests/product_editor/MeterTestKit.h"
#include "tests/support/SyntheticMouse.h"
#include "ui/Palette.h"

#include <gmock/gmock.h>

using namespace metertest;

namespace
{
    struct LevelMeterComponentTest : testsupport::GuiTest
    {
        /** The editor's meter: range -30..18 over 240 px (5 px per dB) under a top and bottom inset of 10. */
        static void setUp (LevelMeterComponent& meter, float s = 1.0f)
        {
            meter.setVisible (true);
            meter.setScale (s);
            meter.setColumnWidths (10, 12);
            meter.setOuterUsesFirstWidth();
            meter.setRange (-30.0f, 18.0f);
            meter.outerColour = Palette::peach;
            meter.innerColour = Palette::white;
            meter.backgroundColour = Palette::charcoal;
            meter.setBounds (0, 0, 60, 260);
            meter.setInsets (0.0f, 10.0f, 0.0f, 10.0f);
        }

        // Assigns the values to channels 0 to 7 in list order and calls update() once after the
        // last of them.
        static void feed (LevelMeterComponent& meter, std::initializer_list<float> eight)
        {
            int channel = 0;
            for (const float v : eight)
                meter.setValue (channel++, v);
            meter.update();
        }

        // The bar colour expected for a column colour. fillsOf() with the undimmed colour
        // therefore finds the lines and leaves out the bars.
        static juce::Colour dim (juce::Colour c) { return c.withMultipliedSaturation (0.5f).withMultipliedBrightness (0.3f); }
    };
}

TEST_F (LevelMeterComponentTest, ColumnsStandSideBySideWithOnePixelGaps)
{
    struct Case
    {
        float scale;
        float x[4];
        float width[4];
    };
    // Positions add up the unrounded widths plus a gap that does not scale: at 1.25 the second
    // column starts at 12.5 + 1 = 13.5 and the third at 13.5 + 15 + 1 = 29.5, though the first is
    // drawn 13 wide.
    const Case cases[] = {
        { 1.0f, { 0, 11, 24, 37 }, { 10, 12, 12, 10 } },
        { 1.25f, { 0, 13.5f, 29.5f, 45.5f }, { 13, 15, 15, 13 } }, // 12.5 and 15 wide, drawn R(width)
    };
    for (const auto& c : cases)
    {
        LevelMeterComponent meter;
        setUp (meter, c.scale);
        RecordingGraphicsContext recorder;
        const auto backgrounds = fillsOf (recordPaint (meter, recorder), Palette::charcoal);
        ASSERT_EQ (backgrounds.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (backgrounds[(size_t) i]->bounds, juce::Rectangle<float> (c.x[i], 10, c.width[i], 240)) << c.scale << " column " << i;
    }
}

TEST_F (LevelMeterComponentTest, BarsFillFromTheValueAndLinesMarkTheValueAndTheHold)
{
    LevelMeterComponent meter;
    setUp (meter);
    // Column 1 (outer, channel 0) at the top of the range, column 4 (channel 1) below it with its hold at -6;
    // the inner columns at -10 with holds at 0.
    feed (meter, { 18.0f, -45.0f, 18.0f, -6.0f, -10.0f, -10.0f, 0.0f, 0.0f });
    RecordingGraphicsContext recorder;
    recordPaint (meter, recorder);

    const auto outerBars = fillsOf (recorder, dim (Palette::peach));
    ASSERT_EQ (outerBars.size(), 1u) << "no bar below the range";
    EXPECT_EQ (outerBars[0]->bounds, juce::Rectangle<float> (0, 10, 10, 240)) << "the top of the range fills to the top inset";
    // Channel 1 at -45 is below the range, so column 4 gets no value line either; its hold lies at
    // 10 + (18 + 6) x 5 = 130. The value and hold of column 1 coincide and are still two fills.
    EXPECT_THAT (fillsOf (recorder, Palette::peach),
                 ::testing::ElementsAre (::testing::Field (&Op::bounds, juce::Rectangle<float> (0, 10, 10, 2)),   // value and hold
                                         ::testing::Field (&Op::bounds, juce::Rectangle<float> (0, 10, 10, 2)),
                                         ::testing::Field (&Op::bounds, juce::Rectangle<float> (37, 130, 10, 2)))); // the hold alone

    const auto innerBars = fillsOf (recorder, dim (Palette::white));
    ASSERT_EQ (innerBars.size(), 2u);
    EXPECT_EQ (innerBars[0]->bounds, juce::Rectangle<float> (11, 150, 12, 100));
    EXPECT_EQ (fillsOf (recorder, Palette::white).size(), 4u);
}

TEST_F (LevelMeterComponentTest, ValuesThatAreNotNumbersOrInfiniteDrawNothingOutOfPlace)
{
    LevelMeterComponent meter;
    setUp (meter);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    feed (meter, { nan, -inf, inf, nan, -inf, inf, nan, -inf });
    RecordingGraphicsContext recorder;
    for (const auto* op : recordPaint (meter, recorder).fills())
        EXPECT_TRUE (meter.getLocalBounds().toFloat().contains (op->bounds)) << op->bounds.toString();
    EXPECT_EQ (fillsOf (recorder, dim (Palette::white)).size(), 1u); // +inf fills its column, the rest stays empty
}

TEST_F (LevelMeterComponentTest, UpdateRepaintsOnlyTheBandsThatMoved)
{
    LevelMeterComponent meter;
    setUp (meter);
    feed (meter, { -10.0f, -10.0f, -4.0f, -4.0f, -10.0f, -10.0f, -4.0f, -4.0f });
    // Installed after the first feed, so that repaints caused by setting up are not recorded.
    auto& repaints = RepaintRecorder::install (meter);

    meter.update();
    EXPECT_TRUE (repaints.areas.empty()) << "nothing moved";

    meter.setValue (0, -12.0f); // bar top 150 -> 160 in column 1
    meter.setValue (6, -2.0f);  // hold line 120 -> 110 in column 2
    meter.update();
    // Each area joins the old and the new 2 px line: 150 to 152 and 160 to 162 make one area from
    // 150 with a height of 12. The order of the columns is left open.
    EXPECT_THAT (repaints.areas, ::testing::UnorderedElementsAre (juce::Rectangle<int> (0, 150, 10, 12), juce::Rectangle<int> (11, 110, 12, 12)));

    repaints.areas.clear();
    meter.setValue (0, -12.1f); // moves less than the band's 2 px: the band is still repainted
    meter.update();
    // -12.1 lies at 160.5, so the joined lines cover 160 to 162.5, rounded outwards to 3 whole
    // pixels.
    EXPECT_THAT (repaints.areas, ::testing::ElementsAre (juce::Rectangle<int> (0, 160, 10, 3)));
    // Replacing the cached image deletes the one the component holds, so this has to follow the
    // last look at repaints.
    meter.setCachedComponentImage (nullptr);
}

TEST_F (LevelMeterComponentTest, ARightPressReachesTheListenersAndTheMeterTakesClicks)
{
    // Declared before the meter and so destroyed after it: the meter never holds a listener that
    // is already gone.
    struct Counter : LevelMeterComponent::Listener
    {
        void levelMeterClicked (LevelMeterComponent*, const juce::MouseEvent& e) override { positions.push_back (e.position); }
        std::vector<juce::Point<float>> positions;
    } counter;

    LevelMeterComponent meter;
    setUp (meter);
    meter.addListener (&counter);
    // A null listener must not disturb the notification that follows.
    meter.addListener (nullptr);
    testsupport::SyntheticMouse mouse;
    meter.mouseDown (mouse.event (meter, { 3, 4 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    meter.mouseDown (mouse.event (meter, { 5, 6 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_THAT (counter.positions, ::testing::ElementsAre (juce::Point<float> (5, 6)));

    // Both start as the opposite of what is expected, so the checks fail if the call leaves them
    // untouched.
    bool self = false, children = true;
    meter.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);
    EXPECT_FALSE (children);
}
