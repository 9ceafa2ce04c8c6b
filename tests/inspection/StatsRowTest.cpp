/*
 * Exercises the statistics rows, the play head overlay and the legend box by calling their
 * setters, mouse handlers and paint methods directly. Results are read back from labels and
 * bounds, from small listener structs that store each call, or from the fills that a
 * RecordingGraphicsContext captured. Button clicks and the overlay's position notifications arrive
 * through the message loop, so pump() has to run before their recorders are checked. Row clicks
 * and wheel moves are delivered inside the call and need no pumping.
 */
#include "inspection/InspectionPage.h"
#include "inspection/PlayHeadOverlay.h"
#include "inspection/StatsRow.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "tests/support/SyntheticMouse.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

namespace
{
    // Stores what a row reports. Several recorders can share one order vector, into which each
    // pushes its id, so the sequence across listeners can be compared; with order left null only
    // the recorder's own lists grow.
    struct RowRecorder : StatsRow::Listener
    {
        std::vector<std::pair<StatsRow*, std::vector<double>>> jumps;
        std::vector<StatsRow*> clicks;
        std::vector<int>* order = nullptr;
        int id = 0;
        void jumpToNextExtreme (StatsRow* row, const std::vector<double>& positions) override
        {
            jumps.emplace_back (row, positions);
            if (order != nullptr)
                order->push_back (id);
        }
        void rowClicked (StatsRow* row) override { clicks.push_back (row); }
    };

    struct OverlayRecorder : PlayHeadOverlay::Listener
    {
        std::vector<std::pair<double, int>> moves;
        void playHeadMoved (double position, int code) override { moves.emplace_back (position, code); }
    };

    /** Runs the message loop, and on until the overlay's notifications have arrived. */
    void pump (const PlayHeadOverlay* overlay = nullptr)
    {
        // The first run lasts 20 ms whatever is passed. With an overlay, up to 400 further runs of
        // 5 ms follow, about two seconds, and stop as soon as nothing is pending. A notification
        // that never arrives thus ends in a failed check and not in a hang.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        for (int i = 0; i < 400 && overlay != nullptr && overlay->getPendingNotifications() > 0; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    class StatsRowTest : public testsupport::GuiTest
    {
    };
}

TEST_F (StatsRowTest, NumbersAreShownInTheKindsUnitMetricOrImperial)
{
    // Numbers go in as metres, or metres per second for speeds, and kind selects the unit shown:
    // 0.0000254 m is 25.4 micrometres or 1 mil, and 0.254 m/s is 10 inches per second.
    struct Case
    {
        double metres;
        int kind;
        bool imperial;
        const char* text;
    };
    const Case cases[] = {
        { 0.0000254, 2, false, "25.4" }, // micrometres
        { 0.0000254, 2, true, "1.00" },  // mils, one more decimal
        { 0.3, 1, false, "300.0" },      // millimetres
        { 0.25, 4, false, "25.0" },      // centimetres per second
        { 0.254, 4, true, "10.00" },     // inches per second
    };
    for (const auto& c : cases)
    {
        StatsRow row ("Width", false);
        // This is a plain field that takes part when the text is formatted, so it is set before
        // setMax. Changing it afterwards needs a call to refresh(), as the second half of the test
        // does.
        row.imperial = c.imperial;
        row.setMax (c.metres, c.kind);
        EXPECT_EQ (row.getMaxLabel().getText(), c.text) << c.metres << " kind " << c.kind << (c.imperial ? " imperial" : "");
        EXPECT_TRUE (row.isMaxValid());
    }

    StatsRow row ("Width", false);
    row.setMax (0.0000254, 2);
    row.imperial = true;
    row.refresh();
    EXPECT_EQ (row.getMaxLabel().getText(), "1.00") << "a change of units formats the stored number again";
}

TEST_F (StatsRowTest, AJumpIsOfferedOnlyWhereANumberHasAPosition)
{
    // The button needs two things at once, a valid number and at least one position. The steps
    // below take away and restore each of them in turn, in both orders.
    StatsRow row ("Width", false);
    row.setBounds (0, 0, 404, 24);
    auto& button = row.getMaxJumpButton();
    EXPECT_FALSE (button.isVisible()) << "buttons start hidden";

    row.setMaxPositions ({ 1.0, 2.0 });
    row.setMax (0.0001, 2);
    EXPECT_TRUE (button.isVisible());

    row.setMaxText ("-", false);
    EXPECT_FALSE (button.isVisible()) << "\"-\"";
    row.setMaxPositions ({ 1.0 });
    EXPECT_FALSE (button.isVisible()) << "positions do not bring it back over \"-\"";
    row.setMaxText ("...", false);
    EXPECT_FALSE (button.isVisible()) << "\"...\"";
    // No positions are passed here: the { 1.0 } given while "-" was shown has been kept, so the
    // number alone brings the button back.
    row.setMax (0.0001, 2);
    EXPECT_TRUE (button.isVisible());
    row.setMaxPositions ({});
    EXPECT_FALSE (button.isVisible()) << "no positions";

    // The minimum column follows its text changes.
    row.setMinPositions ({ 3.0 });
    EXPECT_FALSE (row.getMinJumpButton().isVisible());
    row.setMin (0.00005, 2);
    EXPECT_TRUE (row.getMinJumpButton().isVisible());
}

TEST_F (StatsRowTest, TheHeaderSitsHalfARowLeftAndNeverOffersAJump)
{
    StatsRow header ({}, true), data ("Width", false);
    for (auto* row : { &header, &data })
        row->setBounds (0, 0, 404, 24);
    header.setMinText ("Min", false);
    header.setMaxText ("Max", false);
    // Half of the 24 px row height is 12.
    EXPECT_EQ (header.getMinLabel().getX(), data.getMinLabel().getX() - 12);
    EXPECT_EQ (header.getMaxLabel().getX(), data.getMaxLabel().getX() - 12);
    EXPECT_EQ (data.getMinLabel().getX(), 202);
    EXPECT_EQ (data.getMaxLabel().getX(), 284);
    // The button ends 4 px left of the column and is 12 px wide, so it starts at 284 - 4 - 12 =
    // 268.
    EXPECT_EQ (data.getMaxJumpButton().getBounds(), juce::Rectangle<int> (284 - 4 - 12, 2, 12, 19));
    EXPECT_FALSE (header.getMinJumpButton().isVisible());
    EXPECT_FALSE (header.getMaxJumpButton().isVisible());
    EXPECT_EQ (header.getValueLabel().findColour (juce::Label::textColourId), Palette::grey);
    EXPECT_EQ (data.getValueLabel().findColour (juce::Label::textColourId), Palette::white);
}

TEST_F (StatsRowTest, ClicksReachListenersLastAddedFirst)
{
    StatsRow row ("Width", false);
    std::vector<int> order;
    RowRecorder a, b;
    a.order = b.order = &order;
    a.id = 1;
    b.id = 2;
    row.addListener (&a);
    row.addListener (&b);
    // The repeated listener and the null one must both be ignored; a second entry for b would make
    // the order three long.
    row.addListener (&b);
    row.addListener (nullptr);
    row.setMaxPositions ({ 4.0, 5.0 });
    row.setMax (0.0001, 2);
    // triggerClick only posts a message, so the listeners hear of it while pump() runs.
    row.getMaxJumpButton().triggerClick();
    pump();
    EXPECT_EQ (order, (std::vector<int> { 2, 1 })) << "no duplicates, last added first";
    ASSERT_EQ (a.jumps.size(), 1u);
    EXPECT_EQ (a.jumps[0].second, (std::vector<double> { 4.0, 5.0 }));

    testsupport::SyntheticMouse mouse;
    // A count of one after this call also shows that the button click above was not reported as a
    // click on the row.
    row.mouseDown (mouse.event (row, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (a.clicks.size(), 1u);
    EXPECT_EQ (b.clicks.size(), 1u);
}

//==============================================================================
TEST_F (StatsRowTest, OverlayPressesLandOnTheViewAndClampAtBothEnds)
{
    PlayHeadOverlay overlay;
    overlay.setBounds (0, 0, 1000, 109);
    overlay.setLength (120.0);
    overlay.setView (4.0, 10.0);
    OverlayRecorder recorder;
    overlay.addListener (&recorder);
    testsupport::SyntheticMouse mouse;

    // At zoom 4 the overlay shows 120 / 4 = 30 s starting at 10 s, so the middle of its 1000 px
    // stands for 10 + 15 = 25 s.
    overlay.mouseDown (mouse.event (overlay, { 500.0f, 50.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_DOUBLE_EQ (overlay.getPosition(), 25.0) << "10 + 0.5 x 120 / 4";
    EXPECT_TRUE (recorder.moves.empty()) << "never notified inside the call";
    pump (&overlay);
    ASSERT_EQ (recorder.moves.size(), 1u);
    EXPECT_EQ (recorder.moves[0], std::make_pair (25.0, 1));

    overlay.setView (1.0, 0.0);
    // The loop is not run between the two drags and the setPosition below, so both notifications
    // are still waiting when the position becomes 60. Each then reports 60 with the drag's code 2.
    // setPosition with false adds none, which makes three in total with the earlier press.
    overlay.mouseDrag (mouse.event (overlay, { -50.0f, 50.0f }, juce::ModifierKeys::leftButtonModifier, nullptr, 1, true));
    EXPECT_EQ (overlay.getPosition(), 0.0);
    overlay.mouseDrag (mouse.event (overlay, { 1500.0f, 50.0f }, juce::ModifierKeys::leftButtonModifier, nullptr, 1, true));
    EXPECT_EQ (overlay.getPosition(), 120.0);
    overlay.setPosition (60.0, false, 0);
    pump (&overlay);
    ASSERT_EQ (recorder.moves.size(), 3u);
    EXPECT_EQ (recorder.moves[1], std::make_pair (60.0, 2)) << "a notification carries the position when it runs";
    EXPECT_EQ (recorder.moves[2], std::make_pair (60.0, 2));

    overlay.setPosition (-3.0, true, 7);
    EXPECT_EQ (overlay.getPosition(), 0.0);
    overlay.setPosition (500.0, true, 7);
    EXPECT_EQ (overlay.getPosition(), 120.0);
}

TEST_F (StatsRowTest, OverlayDrawsAPeachLineWithADarkBorderAndNothingWithoutALength)
{
    PlayHeadOverlay overlay;
    overlay.setBounds (0, 0, 1085, 109);
    {
        testsupport::RecordingGraphicsContext recorder;
        juce::Graphics g (recorder);
        overlay.paint (g);
        EXPECT_TRUE (recorder.fills().empty()) << "length 0";
    }
    overlay.setLength (100.0);
    overlay.setPosition (50.0, false, 0);
    testsupport::RecordingGraphicsContext recorder;
    juce::Graphics g (recorder);
    overlay.paint (g);
    const auto fills = recorder.fills();
    ASSERT_EQ (fills.size(), 2u);
    // x = 50 / 100 x 1 x (1085 - 1) - 1 = 541
    EXPECT_EQ (fills[0]->bounds, juce::Rectangle<float> (541.0f, 0.0f, 3.0f, 109.0f));
    // The order of the fills matters: the translucent border, 3 px wide, is drawn first and the 1
    // px peach line on top of it.
    EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0x30000000));
    EXPECT_EQ (fills[1]->fill.colour, Palette::peach);
    EXPECT_EQ (fills[1]->bounds.getWidth(), 1.0f);

    // A zero-width overlay divides by nothing and repaints nothing.
    PlayHeadOverlay empty;
    empty.setLength (10.0);
    empty.setPosition (5.0, false, 0);
    EXPECT_TRUE (empty.getLineRectangle().isEmpty());
}

TEST_F (StatsRowTest, OverlayLineStandsWhereTheZoomedAndScrolledViewShowsItsTime)
{
    // x = (position - view start) / length x zoom x (width - scale) - 1, with 120 s in a 1001 px overview.
    struct Case
    {
        // The scale is subtracted from the width before multiplying, so 1.25 gives 1001 - 1.25 =
        // 999.75 px and 30 / 120 x 2 x 999.75 - 1 = 498.875. The results include places outside
        // the overlay, as the rectangle is not clipped to it.
        float scale;
        double zoom, viewStart, position;
        float x;
    };
    const Case cases[] = {
        { 1.0f, 4.0, 10.0, 25.0, 499.0f },                  // 15 / 120 x 4 x 1000 - 1
        { 1.0f, 4.0, 10.0, 10.0, -1.0f },                   // the view's left edge
        { 1.0f, 4.0, 10.0, 40.0, 999.0f },                  // its right edge: 10 + 120 / 4
        { 1.0f, 4.0, 10.0, 5.0, (float) (-500.0 / 3 - 1) }, // before the view: off to the left
        { 1.25f, 2.0, 30.0, 60.0, 498.875f },               // 30 / 120 x 2 x 999.75 - 1
        { 1.5f, 8.0, 100.0, 107.5, 498.75f },               // 7.5 / 120 x 8 x 999.5 - 1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "zoom " << c.zoom << " from " << c.viewStart << " s at " << c.position << " s");
        PlayHeadOverlay overlay;
        overlay.setBounds (0, 0, 1001, 109);
        overlay.setScale (c.scale);
        overlay.setLength (120.0);
        overlay.setPosition (c.position, false, 0);
        overlay.setView (c.zoom, c.viewStart); // the line follows a view change on its own
        const auto line = overlay.getLineRectangle();
        EXPECT_FLOAT_EQ (line.getX(), c.x);
        // Moving the line to x = 0 leaves its size and top to be compared exactly, apart from the
        // computed x above, which needs a tolerance.
        EXPECT_EQ (line.withX (0.0f), juce::Rectangle<float> (0.0f, 0.0f, 3.0f, 109.0f));

        testsupport::RecordingGraphicsContext recorder;
        {
            juce::Graphics g (recorder);
            overlay.paint (g);
        }
        const auto fills = recorder.fills();
        if (c.x > 0.0f)
        {
            ASSERT_EQ (fills.size(), 2u);
            // Painting snaps the line to whole pixels: both 498.875 and 498.75 are drawn at 499.
            // Rows with a negative x check only the rectangle.
            EXPECT_EQ (fills[0]->bounds, juce::Rectangle<float> ((float) juce::roundToInt (c.x), 0.0f, 3.0f, 109.0f));
        }
    }
}

TEST_F (StatsRowTest, OverlayWheelGoesToItsTarget)
{
    // Counts the wheel events passed on to it. It is declared ahead of the overlay and so outlives
    // it, which keeps the overlay's pointer to it valid.
    struct WheelTarget : juce::Component
    {
        int wheels = 0;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    } target;
    PlayHeadOverlay overlay;
    overlay.setBounds (0, 0, 100, 20);
    testsupport::SyntheticMouse mouse;
    // Without a target the wheel move goes nowhere; the single count expected at the end comes
    // from the second move.
    overlay.mouseWheelMove (mouse.event (overlay, { 5.0f, 5.0f }), testsupport::SyntheticMouse::wheel (0.5f));
    overlay.setWheelTarget (&target);
    overlay.mouseWheelMove (mouse.event (overlay, { 5.0f, 5.0f }), testsupport::SyntheticMouse::wheel (0.5f));
    EXPECT_EQ (target.wheels, 1);
}

TEST_F (StatsRowTest, OverlayNotificationsDoNothingOnceItIsGone)
{
    OverlayRecorder recorder;
    {
        PlayHeadOverlay overlay;
        overlay.addListener (&recorder);
        overlay.setLength (10.0);
        // The notification is queued here, and the overlay is destroyed before the message loop
        // gets to run it. The recorder lives outside the block so that a late call would still be
        // recorded.
        overlay.setPosition (5.0, true, 1);
    }
    pump();
    EXPECT_TRUE (recorder.moves.empty());
}

//==============================================================================
TEST_F (StatsRowTest, LegendRowsFollowTheTextsThatArePresent)
{
    // The low and mid colours are equal on purpose of the comparison: only the mid one is
    // lightened in the legend, so a row that took the wrong one would show.
    HeatScale s;
    s.low = juce::Colour (0xff101010);
    s.mid = juce::Colour (0xff101010);
    s.high = juce::Colour (0xffb98ffe);
    const auto lightMid = InspectionPage::LegendBox::lightened (s.mid);
    EXPECT_EQ (lightMid, juce::Colour (0xff5f5f5f)) << "255 - 239 x 2/3, truncated";

    InspectionPage::LegendBox legend;
    legend.setBounds (0, 0, 88, 90);
    struct Case
    {
        const char *upper, *middle, *lower;
        std::vector<std::pair<juce::Colour, juce::String>> rows;
    };
    // An empty upper or lower text removes its row, while the middle row stays even when its text
    // is empty.
    const Case cases[] = {
        { "> 80 um", "", "", { { s.high, "> 80 um" }, { lightMid, "" } } },
        { "", "", "< 10 um", { { lightMid, "" }, { s.low, "< 10 um" } } },
        { "a", "b", "c", { { s.high, "a" }, { lightMid, "b" }, { s.low, "c" } } },
    };
    for (const auto& c : cases)
    {
        legend.setLegend (s, c.upper, c.middle, c.lower);
        const auto rows = legend.getRows();
        ASSERT_EQ (rows.size(), c.rows.size()) << c.upper << "|" << c.lower;
        for (size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_EQ (rows[i].colour, c.rows[i].first) << i;
            EXPECT_EQ (rows[i].text, c.rows[i].second) << i;
        }

        testsupport::RecordingGraphicsContext recorder;
        juce::Graphics g (recorder);
        legend.paint (g);
        const auto fills = recorder.fills();
        // Other fills may follow, so only the first ones are compared, one colour swatch per row.
        // Their places depend on the index among the rows present, in steps of 22 px: without an
        // upper text the middle row moves up to y = 10.
        ASSERT_GE (fills.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ (fills[i]->bounds, juce::Rectangle<float> (4.0f, i == 0 ? 10.0f : i == 1 ? 32.0f : 54.0f, 8.0f, 14.0f));
    }
}
