/*
 * Drives the meter panel with synthetic mouse events and checks the index it selects, what its
 * listeners hear and what it paints. The list given to setModeNames bounds the index, so the tests
 * set the names and the bounds before they send events. A press, a wheel turn or a menu answer
 * then moves the index, and a listener logs the result for comparison in order. Further tests
 * cover a panel that is deleted while a menu or a listener call is pending, and the hint marks
 * that follow the pointer.
 */
#include "product_editor/GRMeterBackground.h"
#include "tests/product_editor/MeterTestKit.h"
#include "tests/support/SyntheticMouse.h"

#include <gmock/gmock.h>

using namespace metertest;

namespace
{
    struct MeterBackgroundTest : testsupport::GuiTest
    {
        // Turns both callbacks into strings in one list, so a test can check their order relative
        // to each other as well as their count.
        struct Log : MeterBackground::Listener
        {
            // Reads the index during the callback, so the log also proves that the panel stores
            // the new index before it notifies.
            void meterModeChanged (MeterBackground* b) override { events.push_back ("mode " + juce::String (b->getSelectedIndex())); }
            void meterAltClicked (MeterBackground*) override { events.push_back ("alt"); }
            std::vector<juce::String> events;
        };

        static juce::ModifierKeys left() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }

        testsupport::SyntheticMouse mouse;
    };
}

TEST_F (MeterBackgroundTest, ClicksStepTheIndexAndAlwaysNotify)
{
    MeterBackground background;
    background.setBounds (0, 0, 40, 100);
    background.setModeNames ({ "A", "B", "C" });
    Log log;
    background.addListener (&log);

    // With a height of 100, y 10 is in the upper half and steps back, y 80 is in the lower half
    // and steps forward. From 0 the five presses give 0, 1, 2, 2, 1: the ends hold without
    // wrapping, yet those presses notify too.
    for (const float y : { 10.0f, 80.0f, 80.0f, 80.0f, 10.0f })
    {
        background.mouseDown (mouse.event (background, { 20, y }, left()));
        EXPECT_TRUE (background.isPressed());
        background.mouseUp (mouse.event (background, { 20, y }));
        EXPECT_FALSE (background.isPressed());
    }
    // With alt held the press adds only "alt" to the log. A normal press here, at index 1, would
    // have logged "mode 2".
    background.mouseDown (mouse.event (background, { 20, 80 }, left().withFlags (juce::ModifierKeys::altModifier)));
    EXPECT_THAT (log.events, ::testing::ElementsAre ("mode 0", "mode 1", "mode 2", "mode 2", "mode 1", "alt"));

    MeterBackground empty; // no names: a click stays at 0
    empty.setBounds (0, 0, 40, 100);
    empty.mouseDown (mouse.event (empty, { 20, 80 }, left()));
    EXPECT_EQ (empty.getSelectedIndex(), 0);
}

TEST_F (MeterBackgroundTest, TheWheelStepsOnlyWithinTheNamesAndNotifiesOnlyOnAStep)
{
    MeterBackground background;
    background.setBounds (0, 0, 40, 100);
    background.setModeNames ({ "A", "B" });
    Log log;
    background.addListener (&log);
    auto wheel = [&] (float deltaY, bool reversed = false)
    { background.mouseWheelMove (mouse.event (background, { 20, 50 }), testsupport::SyntheticMouse::wheel (deltaY, false, reversed)); };

    wheel (0.5f);          // up at the first index: nothing
    wheel (-0.5f);         // down: forward to 1
    wheel (-0.5f);         // at the last index: nothing
    wheel (0.0f);          // no vertical movement
    wheel (-0.5f, true);   // reversed: back to 0
    // The index is back at 0, where the same downward turn moved to 1 before. The missing third
    // event therefore comes from the disabled state and not from the end of the list.
    background.setEnabled (false);
    wheel (-0.5f);
    EXPECT_THAT (log.events, ::testing::ElementsAre ("mode 1", "mode 0"));
}

TEST_F (MeterBackgroundTest, ThePopupListsTheNamesAndItsLateAnswerIsIgnored)
{
    auto background = std::make_unique<MeterBackground>();
    EXPECT_EQ (background->createModeMenu().getNumItems(), 0) << "no names, an empty popup";

    background->setModeNames ({ "Peak", "RMS", "VU" });
    background->setBounds (0, 0, 40, 100);
    // This press in the lower half moves the index from 0 to 1, which is why the second item is
    // the ticked one below.
    background->mouseDown (mouse.event (*background, { 5, 90 }, left()));
    std::vector<std::pair<int, bool>> items;
    const auto menu = background->createModeMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.emplace_back (it.getItem().itemID, it.getItem().isTicked);
    // Item IDs are the index plus one, because JUCE menus report 0 when they are dismissed without
    // a choice.
    EXPECT_THAT (items, ::testing::ElementsAre (std::pair (1, false), std::pair (2, true), std::pair (3, false)));

    Log log;
    background->addListener (&log);
    // The test calls the menu's answer function itself, so no popup has to be on screen. Answer 0
    // logs nothing, and answer 3 selects index 2.
    auto answer = background->createModeMenuCallback();
    answer (0); // dismissed
    answer (3);
    EXPECT_THAT (log.events, ::testing::ElementsAre ("mode 2"));

    // The callback is made while the panel lives and called after its deletion, so it has to
    // notice the deletion before it touches the panel.
    auto late = background->createModeMenuCallback();
    background.reset();
    late (1); // the panel is gone: nothing happens
    EXPECT_EQ (log.events.size(), 1u);
}

TEST_F (MeterBackgroundTest, ListenersStopWhenOneDeletesThePanel)
{
    // Owns the panel and destroys it from inside the notification, so the panel's listener loop
    // must not continue on the deleted object.
    struct Deleter : MeterBackground::Listener
    {
        void meterModeChanged (MeterBackground*) override { owned.reset(); }
        void meterAltClicked (MeterBackground*) override {}
        std::unique_ptr<MeterBackground> owned;
    };
    Log later;
    Deleter deleter;
    deleter.owned = std::make_unique<MeterBackground>();
    auto* background = deleter.owned.get();
    background->setBounds (0, 0, 40, 100);
    background->addListener (&later);
    background->addListener (&deleter); // last added, called first
    // The raw pointer dangles once this press has run, so the checks after it read only the owner
    // and the other listener.
    background->mouseDown (mouse.event (*background, { 5, 90 }, left()));
    EXPECT_EQ (deleter.owned, nullptr);
    EXPECT_TRUE (later.events.empty());
}

TEST_F (MeterBackgroundTest, HintsFollowThePointerAndRepaintOnlyTheirAreas)
{
    GRMeterBackground background;
    background.setBounds (0, 0, 40, 100);
    background.setModeNames ({ "A", "B", "C" });
    // The component owns the recorder, so this reference is valid only until the cached image is
    // cleared at the end of the test.
    auto& repaints = RepaintRecorder::install (background);
    const juce::Rectangle<int> upperArea (8, 10, 10, 10), lowerArea (8, 80, 10, 10);

    background.mouseMove (mouse.event (background, { 20, 10 })); // upper half at index 0: nothing to step back to
    EXPECT_FALSE (background.isUpperHintShown() || background.isLowerHintShown());
    EXPECT_TRUE (background.isHovered());
    background.mouseMove (mouse.event (background, { 20, 90 }));
    EXPECT_TRUE (background.isLowerHintShown());
    // The first press goes from 0 to 1 and leaves the lower hint on. The second reaches 2, where
    // no forward step remains, and the hint goes off without any pointer movement.
    background.mouseDown (mouse.event (background, { 20, 90 }, left()));
    background.mouseDown (mouse.event (background, { 20, 90 }, left())); // now at the last index
    EXPECT_FALSE (background.isLowerHintShown());
    background.mouseMove (mouse.event (background, { 20, 10 }));
    EXPECT_TRUE (background.isUpperHintShown());
    background.mouseExit (mouse.event (background, { 20, 10 }));
    EXPECT_FALSE (background.isUpperHintShown() || background.isHovered());
    // Four repaints in all: the lower hint on and off, then the upper hint on and off. The first
    // move, which showed no hint, and the presses themselves add no area.
    EXPECT_THAT (repaints.areas, ::testing::ElementsAre (lowerArea, lowerArea, upperArea, upperArea));
    // Clearing the image deletes the recorder, so repaints must not be used after this.
    background.setCachedComponentImage (nullptr);
}

TEST_F (MeterBackgroundTest, ThePanelIsRecessedAndTheHintsAreDrawnInTheHintColour)
{
    for (const bool active : { true, false })
    {
        GRMeterBackground background;
        background.setScale (1.5f);
        background.setBounds (0, 0, 60, 150);
        background.setModeNames ({ "A", "B" });
        background.hintColour = juce::Colours::orange;
        background.setActive (active);
        // y 140 of 150 is in the lower half, and index 0 of two names leaves a step forward, so
        // the "+" hint is the one glyph run expected.
        background.mouseMove (mouse.event (background, { 20, 140 }));
        RecordingGraphicsContext recorder;
        recordPaint (background, recorder);
        ASSERT_FALSE (recorder.fills().empty()) << "the recessed panel";
        const auto runs = recorder.glyphRuns();
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].text(), "+");
        EXPECT_EQ (runs[0].typefaceStyle, "Bold");
        EXPECT_FLOAT_EQ (runs[0].height, 19.0f * 1.5f);
        // 11 x 1.5 is 16.5, taken here as 17, which puts the baseline at 133.
        EXPECT_FLOAT_EQ (runs[0].positions[0].y, 150.0f - 17.0f); // height - R(11 x 1.5)
        EXPECT_EQ (runs[0].fill.colour, juce::Colours::orange.withMultipliedBrightness (active ? 1.0f : 0.3f));
    }
}
