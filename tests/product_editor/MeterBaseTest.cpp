/*
 * Checks how a meter stores one value per channel and how its held peak follows that value.
 * setValue only stores, while updateHold is the periodic step that raises, keeps or lowers the
 * hold and calls update when the hold has changed. The tests count those update calls to prove
 * that an unchanged hold costs no repaint.
 */
#include "product_editor/MeterBase.h"

#include "tests/support/GuiTestSupport.h"

namespace
{
    using MeterBaseTest = testsupport::GuiTest;

    struct CountingMeter : MeterBase
    {
        void update() override { ++updates; }
        int updates = 0;
    };
}

TEST_F (MeterBaseTest, SetValueGrowsTheChannelsAndReturnsThePreviousValue)
{
    CountingMeter meter;
    EXPECT_EQ (meter.setValue (0, -3.0f), 0.0f);
    EXPECT_EQ (meter.setValue (0, -5.0f), -3.0f);
    EXPECT_EQ (meter.setValue (0, -5.0f), -5.0f);
    EXPECT_EQ (meter.setValue (3, 2.0f), 0.0f); // past the end: the channels between start at 0
    EXPECT_EQ (meter.getNumChannels(), 4);
    EXPECT_EQ (meter.getValue (3), 2.0f);
    EXPECT_EQ (meter.getValue (2), 0.0f);
    // A negative channel is refused: it returns 0 and adds no channel.
    EXPECT_EQ (meter.setValue (-1, 1.0f), 0.0f);
    EXPECT_EQ (meter.getNumChannels(), 4);
    EXPECT_EQ (meter.updates, 0) << "setting values repaints nothing";
}

TEST_F (MeterBaseTest, AHoldStaysAHundredUpdatesThenFallsAtMostPointZeroSevenFivePerUpdate)
{
    CountingMeter meter;
    meter.setValue (0, 1.0f);
    meter.updateHold();
    EXPECT_EQ (meter.getHeldValue (0), 1.0f);
    EXPECT_EQ (meter.updates, 1);

    meter.setValue (0, 0.8f);
    // These hundred calls use up the hold time, so the next call is the first that may lower the
    // hold.
    for (int i = 0; i < 100; ++i)
        meter.updateHold();
    EXPECT_EQ (meter.getHeldValue (0), 1.0f);
    EXPECT_EQ (meter.updates, 1) << "no change while held";

    meter.updateHold();
    EXPECT_FLOAT_EQ (meter.getHeldValue (0), 0.925f);
    // From 0.925 the hold falls to 0.85. A full step would then give 0.775, below the value, so it
    // stops at 0.8. Three falls after the first rise make four updates.
    meter.updateHold();
    meter.updateHold();
    EXPECT_FLOAT_EQ (meter.getHeldValue (0), 0.8f) << "the last step stops at the value";
    EXPECT_EQ (meter.updates, 4);

    meter.setValue (0, 0.9f); // a rise is followed at once
    meter.updateHold();
    EXPECT_EQ (meter.getHeldValue (0), 0.9f);
}

TEST_F (MeterBaseTest, AHoldAtOrBelowZeroNeverFalls)
{
    for (const float held : { 0.0f, -6.0f })
    {
        CountingMeter meter;
        meter.setValue (0, held);
        // Takes the current value as the hold directly, so each pass starts from a known hold of 0
        // or -6.
        meter.resetHold();
        meter.setValue (0, -20.0f);
        for (int i = 0; i < 500; ++i)
            meter.updateHold();
        EXPECT_EQ (meter.getHeldValue (0), held);
        EXPECT_EQ (meter.updates, 1) << "only resetHold updated";

        meter.setValue (0, held); // meeting the value restarts the count
        meter.updateHold();
        EXPECT_EQ (meter.getHeldValue (0), held);
    }
}
