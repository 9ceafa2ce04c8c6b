/*
 * Exercises the behaviour BoxMeter, TempBoxMeter and LinearMeter share through GenericMeter: value
 * text, colours, held ranges, repaint areas and clicks. A feed sets the current value and adds to
 * a running maximum, which only a flushing feed prints to the value label; setMonoValue and
 * setStereoValue are used where just ranges or repaints matter. The meters differ in when a held
 * range takes a new value and in what they repaint, so those expectations are written per class.
 */
#include "product_editor/BoxMeter.h"
#include "product_editor/LinearMeter.h"
#include "product_editor/TempBoxMeter.h"
#include "tests/product_editor/MeterTestKit.h"
#include "tests/support/SyntheticMouse.h"
#include "ui/Palette.h"

#include <gmock/gmock.h>

using metertest::RepaintRecorder;

namespace
{
    using GenericMeterTest = testsupport::GuiTest;

    // One call to the meter; second is ignored when the case is mono.
    struct Feed
    {
        float first, second;
        bool flush;
    };

    struct FeedCase
    {
        const char* name;
        bool stereo;
        std::vector<Feed> feeds;
        const char* text; ///< the value text after the last feed
    };

    // Plays the feeds in order on the caller's meter and returns what the label shows afterwards,
    // so a case without a flush returns the text from before.
    juce::String textAfter (GenericMeter& meter, const FeedCase& c)
    {
        for (const auto& f : c.feeds)
        {
            if (c.stereo)
                meter.feedStereo (f.first, f.second, f.flush);
            else
                meter.feedMono (f.first, f.flush);
        }
        return meter.getValueLabel().getText();
    }
}

TEST_F (GenericMeterTest, FlushedTextsShowTheLargestValueFedSinceThePreviousFlush)
{
    // In the second case the flush at 3 ends that maximum, so the next flush prints 1.0, the
    // larger of 1 and 0.5. The case with -2.5 shows that a maximum does not start from 0, which
    // would hide values below zero.
    const FeedCase cases[] = {
        { "largest of three", false, { { 1, 0, false }, { 3, 0, false }, { 2, 0, true } }, "3.0" },
        { "only values after the flush", false, { { 1, 0, false }, { 3, 0, true }, { 1, 0, false }, { 0.5f, 0, true } }, "1.0" },
        { "nothing printed before a flush", false, { { 7, 0, false } }, "" },
        { "channels keep their own maxima", true, { { 1, 5, false }, { 4, 2, true } }, "4.0  5.0" },
        { "negative zero reads zero", false, { { -0.04f, 0, true } }, "0.0" },
        { "both channels below zero", true, { { -0.04f, -2.5f, true } }, "0.0  -2.5" },
        { "value text for exactly 1000", false, { { 1000, 0, true } }, "..." },
        { "a value near the value text prints", false, { { 999.9f, 0, true } }, "999.9" },
    };
    for (const auto& c : cases)
    {
        LinearMeter meter;
        // The text replaces a number only when the value equals 1000; it is not a threshold.
        meter.setValueText (1000.0f, "...");
        EXPECT_EQ (textAfter (meter, c), c.text) << c.name;
    }
}

TEST_F (GenericMeterTest, FormatValueUsesTheDecimalsAndNeverShowsNegativeZero)
{
    LinearMeter meter;
    // The sign goes only when rounding leaves nothing but zeros: -0.04 is 0.0 with one decimal but
    // keeps its sign with two.
    EXPECT_EQ (meter.formatValue (-0.04f, 1), "0.0");
    EXPECT_EQ (meter.formatValue (-0.004f, 2), "0.00");
    EXPECT_EQ (meter.formatValue (-0.04f, 2), "-0.04");
    EXPECT_EQ (meter.formatValue (1.0f, 2), "1.00");
    EXPECT_EQ (meter.formatValue (-100.0f, 1), "-100.0"); // no value text set: its default value prints
}

TEST_F (GenericMeterTest, BoxTextIsColouredByTheCurrentValueNotThePrintedOne)
{
    // The meter gets the address of the zones, so they are declared before it and outlive it.
    const MeterColourZones zones (2, 4, 4, 6, Palette::white, Palette::skyBlue, Palette::pink);
    BoxMeter meter;
    meter.setColourZones (&zones);
    meter.feedMono (5.0f, false);
    meter.feedMono (1.0f, true);
    // The flush prints 5.0, the maximum, while the colour follows the current 1.0, which lies
    // below the first bound of 2 and so is white.
    EXPECT_EQ (meter.getValueLabel().getText(), "5.0");
    EXPECT_EQ (meter.getValueLabel().findColour (juce::Label::textColourId), Palette::white);
    EXPECT_EQ (meter.getValueColour(), Palette::white);

    // Two decimals, and the value colour when no zones apply.
    BoxMeter plain;
    plain.setDecimals (2);
    plain.setValueColour (Palette::cyan);
    plain.feedMono (0.456f, true);
    EXPECT_EQ (plain.getValueLabel().getText(), "0.46");
    EXPECT_EQ (plain.getValueLabel().findColour (juce::Label::textColourId), Palette::cyan);
}

TEST_F (GenericMeterTest, BoxStereoTextTurnsPinkFromTheWarningLevel)
{
    BoxMeter meter;
    meter.setValueColour (Palette::peach);
    meter.setMaximumAndWarning (1.5f);
    // The first pair adds up to 2.2 yet gives no warning, so each channel is compared with 1.5 by
    // itself. Reaching 1.5 exactly is enough, and either channel can raise the warning.
    for (auto [a, b, warning] : { std::tuple { 1.0f, 1.2f, false }, std::tuple { 1.5f, 0.2f, true }, std::tuple { 0.1f, 1.6f, true } })
    {
        meter.feedStereo (a, b, true);
        EXPECT_EQ (meter.getValueLabel().findColour (juce::Label::textColourId), warning ? Palette::pink : Palette::peach) << a << " " << b;
    }
    EXPECT_EQ (meter.getValueLabel().getText(), "0.1  1.6");
}

TEST_F (GenericMeterTest, HeldRangesStartAtTheFirstChangeAndAbsorbEachPreviousValue)
{
    BoxMeter box;
    EXPECT_FALSE (box.isRangeInitialised());
    // The first change starts both ranges at the new values, not at the value the meter held
    // before, so no 0 gets into them.
    box.setStereoValue (2.0f, 3.0f);
    EXPECT_TRUE (box.isRangeInitialised());
    EXPECT_EQ (box.getFirstRange(), juce::Range<float> (2.0f, 2.0f));
    EXPECT_EQ (box.getSecondRange(), juce::Range<float> (3.0f, 3.0f));
    box.setStereoValue (5.0f, 3.0f); // the range takes the previous value (2), not yet 5
    EXPECT_EQ (box.getFirstRange(), juce::Range<float> (2.0f, 2.0f));
    // Now the 5 from the call before is absorbed, giving 2..5, while -1 waits for the next change.
    box.setStereoValue (-1.0f, 3.0f);
    EXPECT_EQ (box.getFirstRange(), juce::Range<float> (2.0f, 5.0f));
    box.extendRanges (-4.0f, 9.0f);
    EXPECT_EQ (box.getFirstRange(), juce::Range<float> (-4.0f, 5.0f));
    EXPECT_EQ (box.getSecondRange(), juce::Range<float> (3.0f, 9.0f));
    // A reset shrinks the range to the current value, -1, and leaves it initialised, unlike
    // setScaleMarks below.
    box.resetRange (false);
    EXPECT_EQ (box.getFirstRange(), juce::Range<float> (-1.0f, -1.0f));
    EXPECT_TRUE (box.isRangeInitialised());

    // A LinearMeter takes the new value at once; new scale marks restart the ranges with the next change.
    LinearMeter linear;
    linear.setMonoValue (4.0f);
    linear.setMonoValue (6.0f);
    EXPECT_EQ (linear.getFirstRange(), juce::Range<float> (4.0f, 6.0f));
    linear.setScaleMarks ({}, {}, {}, {}, 0.0f, 10.0f);
    EXPECT_FALSE (linear.isRangeInitialised());
    linear.setMonoValue (1.0f);
    EXPECT_EQ (linear.getFirstRange(), juce::Range<float> (1.0f, 1.0f));
}

TEST_F (GenericMeterTest, AnUnchangedValueChangesNoRangeTextOrRepaintArea)
{
    std::vector<std::unique_ptr<GenericMeter>> meters;
    meters.push_back (std::make_unique<BoxMeter>());
    meters.push_back (std::make_unique<TempBoxMeter>());
    meters.push_back (std::make_unique<LinearMeter>());
    for (auto& meter : meters)
    {
        meter->setBounds (0, 0, 120, 80);
        meter->setScaleMarks ({}, {}, {}, {}, 0.0f, 10.0f);
        meter->setStereo (true);
        // Two different pairs give the ranges and the text some content before the repeats. A
        // BoxMeter then holds 3..3 with 5 as its current value; were a repeated 5 taken as a
        // change, the range would grow to 3..5.
        meter->feedStereo (3.0f, 4.0f, true);
        meter->feedStereo (5.0f, 6.0f, true);
        const auto range = meter->getFirstRange();
        const auto text = meter->getValueLabel().getText();
        // Installed after the setup feeds so that only the repeats are recorded.
        auto& repaints = RepaintRecorder::install (*meter);

        // Repeated with and without a flush, since the flush takes the extra path that prints the
        // text.
        meter->feedStereo (5.0f, 6.0f, true);
        meter->feedStereo (5.0f, 6.0f, false);
        EXPECT_EQ (meter->getFirstRange(), range);
        EXPECT_EQ (meter->getValueLabel().getText(), text);
        EXPECT_TRUE (repaints.areas.empty()) << typeid (*meter).name();
        meter->setCachedComponentImage (nullptr);
    }
}

TEST_F (GenericMeterTest, ValueChangesRepaintOnlyWhatTheyMove)
{
    TempBoxMeter temp;
    temp.setBounds (0, 0, 113, 100);
    temp.setScale (1.25f);
    auto& tempRepaints = RepaintRecorder::install (temp);
    temp.setMonoValue (50.0f);
    ASSERT_EQ (tempRepaints.areas.size(), 1u);
    // One request of 26 x 66 px, a part of the 113 x 100 meter rather than all of it.
    EXPECT_EQ (tempRepaints.areas[0], juce::Rectangle<int> (31, 25, 26, 66));
    temp.setStereoValue (50.0f, 80.0f); // the first value decides
    EXPECT_EQ (tempRepaints.areas.size(), 1u);
    temp.setCachedComponentImage (nullptr);

    BoxMeter box;
    box.setBounds (0, 0, 90, 60);
    auto& boxRepaints = RepaintRecorder::install (box);
    box.setMonoValue (2.0f);
    // Setting a value on a BoxMeter asks for no repaint of the meter itself.
    EXPECT_TRUE (boxRepaints.areas.empty());
    box.setCachedComponentImage (nullptr);

    LinearMeter linear;
    linear.setBounds (0, 0, 300, 80);
    linear.setStereo (true);
    auto& linearRepaints = RepaintRecorder::install (linear);
    // The first value is already 0 on a new meter, so only the second bar has changed and is
    // repainted.
    linear.setStereoValue (0.0f, 3.0f);
    EXPECT_THAT (linearRepaints.areas, ::testing::ElementsAre (linear.getSecondBar()));
    linearRepaints.areas.clear();
    linear.setStereoValue (1.0f, 4.0f);
    // With both values changed there are two separate requests, the first bar's before the
    // second's.
    EXPECT_THAT (linearRepaints.areas, ::testing::ElementsAre (linear.getFirstBar(), linear.getSecondBar()));
    linear.setCachedComponentImage (nullptr);
}

TEST_F (GenericMeterTest, ClicksReachListenersLastAddedFirst)
{
    // Both recorders write to one shared log, which is what makes the order between listeners
    // visible.
    struct Recorder : GenericMeter::Listener
    {
        Recorder (std::vector<juce::String>& l, juce::String n) : log (l), name (std::move (n)) {}
        void meterClicked (GenericMeter*) override { log.push_back (name + " clicked"); }
        void meterMenuRequested (const juce::MouseEvent& e, GenericMeter*) override
        {
            log.push_back (name + " menu at " + e.position.toString());
        }
        std::vector<juce::String>& log;
        juce::String name;
    };

    std::vector<juce::String> log;
    // Declared before the meter, so the listeners outlive the object that holds pointers to them.
    Recorder first (log, "first"), second (log, "second");
    BoxMeter meter;
    meter.setBounds (0, 0, 80, 60);
    meter.addListener (&first);
    meter.addListener (&second);
    meter.addListener (&first); // no duplicate
    meter.addListener (nullptr);

    testsupport::SyntheticMouse mouse;
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    meter.mouseDown (mouse.event (meter, { 5, 6 }, left));  // a left press alone does nothing
    meter.mouseUp (mouse.event (meter, { 5, 6 }, left));    // JUCE passes the released button with mouseUp
    meter.mouseDown (mouse.event (meter, { 7, 8 }, right));
    meter.mouseUp (mouse.event (meter, { 7, 8 }, right));   // a right release does nothing
    // A click is reported on the left release and a menu on the right press. Two entries per
    // action also show that the repeated and the null listener added nothing.
    EXPECT_THAT (log, ::testing::ElementsAre ("second clicked", "first clicked", "second menu at 7, 8", "first menu at 7, 8"));

    // The labels never take the click from the meter.
    for (auto* label : { &meter.getCaptionLabel(), &meter.getValueLabel(), &meter.getUnitLabel() })
    {
        // Both flags start as true and must be cleared by the label, for itself and for its
        // children.
        bool self = true, children = true;
        label->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
    }
}
