/*
 * Exercises a panel that lists markers as editable time fields, on a real desktop window so that
 * focus and screen positions work. Edits go from a text field through its row to the panel's
 * marker set, and the recorder notes what the listeners are told. Fields and buttons deliver their
 * events as posted messages, so a test has to run the message loop before it checks a result,
 * including the result that nothing happened. The remaining tests cover time parsing, the panel's
 * size, highlighting, presses and painting.
 */
#include "disc/TimeText.h"
#include "product_editor/MarkerPanel.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "tests/support/SyntheticMouse.h"
#include "ui/Palette.h"

namespace
{
    // Collects notifications from both interfaces. The fixture adds it to the panel, which feeds
    // changes and selected; moves fills only after a test has also added it to a row.
    struct Recorder : MarkerPanelListContent::Listener, MarkerPanelRow::Listener
    {
        void markersChanged() override { ++changes; }
        void markerSelected (int n) override { selected.push_back (n); }
        void markerTimeChanged (double oldTime, double newTime) override { moves.emplace_back (oldTime, newTime); }

        int changes = 0;
        std::vector<int> selected;
        std::vector<std::pair<double, double>> moves;
    };

    /** Lets posted messages (a text field's Return, Escape and focus loss, a button's click) arrive. */
    void deliverMessages()
    {
        // Runs the message loop for 30 ms, then returns whether or not anything arrived.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    // Hands the key straight to the field, so the field needs no keyboard focus, and then lets the
    // posted reaction arrive.
    void press (juce::TextEditor& field, int keyCode)
    {
        field.keyPressed (juce::KeyPress (keyCode));
        deliverMessages();
    }

    // Copies the set into a vector for comparison; the set iterates in ascending order, so
    // expected lists are written sorted.
    std::vector<double> timesOf (const MarkerSet& markers)
    {
        return { markers.begin(), markers.end() };
    }

    /** A 4000 s side with 2 s markers at 10 and 20 s, in a panel on a desktop window (so fields can take the
        focus and presses have screen positions). */
    struct MarkerPanelTest : testsupport::GuiTest
    {
        MarkerPanelTest()
        {
            window.setBounds (100, 100, 400, 500);
            window.addAndMakeVisible (panel);
            window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            window.setVisible (true);
            panel.addListener (&recorder);
            panel.setLength (4000);
            panel.setMarkerLength (2);
            panel.updateSize (50, 100);
            // The recorder is already listening at this point, but setMarkers() does not notify,
            // so tests start with changes at 0.
            panel.setMarkers ({ 10, 20 });
            panel.setVisible (true);
        }

        // Takes the window off the desktop while the panel inside it still exists; the members are
        // destroyed after this body.
        ~MarkerPanelTest() override { window.removeFromDesktop(); }

        // Looks the row up on each call, because setMarkers() may rebuild the rows and a kept
        // reference could go stale.
        MarkerPanelRow& row (int i) { return panel.getList().getRow (i); }
        juce::TextEditor& field (int i) { return row (i).getTimeField(); }

        // Declared before the panel and so destroyed after it, which lets the panel leave a parent
        // that still exists.
        juce::Component window;
        MarkerPanel panel;
        Recorder recorder;
        testsupport::SyntheticMouse mouse;
    };
}

TEST (MarkerPanelRowParse, ReadsSecondsMinutesAndHoursWithinTheSide)
{
    struct Case
    {
        const char* text;
        double side, expected;
    };
    // Only the last three parts count, and empty parts are 0. Minutes stop at 60 but seconds do
    // not: "99:99" gives 3600 + 99 = 3699. A dot in the minutes is dropped, so "1.5:30" reads as
    // 15:30 = 930. The result is limited to the side less the marker length, 4000 - 2 = 3998, and
    // never falls below 0, as with a side of 1.
    for (auto c : { Case { "2:05.5", 4000, 125.5 }, Case { "1:02:03", 4000, 3723 }, Case { "75", 4000, 75 }, Case { "90:00", 4000, 3600 },
                    Case { "1.5:30", 4000, 930 }, Case { "99:99", 4000, 3699 }, Case { "9:1:02:03", 4000, 3723 }, Case { "::7", 4000, 7 },
                    Case { ":", 4000, 0 }, Case { "5.5.5", 4000, 5.5 }, Case { "3:00:00", 4000, 3998 }, Case { "75", 0, 0 },
                    Case { "75", 1, 0 } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_DOUBLE_EQ (MarkerPanelRow::parseTimeText (c.text, c.side, 2), c.expected);
    }
}

TEST_F (MarkerPanelTest, RowsShowNumberedTimesAndASpareRow)
{
    // Two markers and the spare row.
    ASSERT_EQ (panel.getList().getNumRows(), 3);
    EXPECT_EQ (row (1).getIndexLabel().getText(), "2");
    EXPECT_EQ (field (1).getText(), formatMinutesSecondsMillis (20));
    EXPECT_FALSE (field (2).isVisible()) << "the spare row shows no field";
    EXPECT_FALSE (row (2).getDeleteButton().isVisible());
    EXPECT_EQ (row (2).getY(), panel.getList().getHeight()) << "and lies below the list";

    // Typing takes only digits, colons and dots, at most 11 of them.
    field (0).setText ({});
    // The letters are removed first and the length is cut afterwards: the 11 characters kept are
    // all allowed ones.
    field (0).insertTextAtCaret ("1a2:b3.4567890123");
    EXPECT_EQ (field (0).getText(), "12:3.456789");
}

TEST_F (MarkerPanelTest, ReturnAndFocusLossCommitEscapeRestoresTypingAloneDoesNothing)
{
    row (0).addListener (&recorder);

    field (0).setText ("2:05.5");
    deliverMessages();
    EXPECT_TRUE (recorder.moves.empty()) << "typing alone";
    press (field (0), juce::KeyPress::returnKey);
    EXPECT_EQ (recorder.moves, (std::vector<std::pair<double, double>> { { 10, 125.5 } }));
    // Row 0 keeps its marker although the set now sorts 20 before 125.5: an edit does not reorder
    // the rows. The later edits of row 0 therefore start from 125.5.
    EXPECT_EQ (row (0).getTime(), 125.5);
    EXPECT_EQ (timesOf (panel.getMarkers()), (std::vector<double> { 20, 125.5 }));
    EXPECT_EQ (recorder.changes, 1);

    field (0).setText ("3:00");
    press (field (0), juce::KeyPress::escapeKey);
    EXPECT_EQ (field (0).getText(), formatMinutesSecondsMillis (125.5));
    // Calls the handler directly, so the test does not depend on where the real focus is.
    field (0).focusLost (juce::Component::focusChangedByMouseClick);
    deliverMessages();
    EXPECT_EQ (recorder.moves.size(), 1u) << "the restored text commits nothing";

    field (0).setText ("");
    field (0).focusLost (juce::Component::focusChangedByMouseClick);
    deliverMessages();
    EXPECT_EQ (recorder.moves.size(), 1u) << "an empty field keeps the stored time";

    field (0).setText ("1:00");
    field (0).focusLost (juce::Component::focusChangedByMouseClick);
    deliverMessages();
    EXPECT_EQ (recorder.moves.back(), (std::pair<double, double> { 125.5, 60 }));
    EXPECT_EQ (field (0).getText(), formatMinutesSecondsMillis (60));
    row (0).removeListener (&recorder);
}

TEST_F (MarkerPanelTest, ListEditsMergeStepOnAndDeleteTheRowsOwnMarker)
{
    // Onto another marker's time: the two merge.
    field (0).setText ("00:20.000");
    press (field (0), juce::KeyPress::returnKey);
    EXPECT_EQ (timesOf (panel.getMarkers()), (std::vector<double> { 20 }));

    // Adding at taken times steps on by the marker length.
    panel.setMarkers ({ 10, 12 });
    // 10 and 12 are both taken, so two steps of 2 lead to 14.
    panel.addMarker (10);
    EXPECT_EQ (timesOf (panel.getMarkers()), (std::vector<double> { 10, 12, 14 }));
    // With a length of 0 every step stays on the taken time, so the add has to give up instead of
    // searching on.
    panel.setMarkerLength (0);
    panel.addMarker (10);
    EXPECT_EQ (timesOf (panel.getMarkers()), (std::vector<double> { 10, 12, 14 })) << "no free time to step to";

    // The bin deletes its own row's marker, whatever was typed into the row.
    panel.setMarkerLength (2);
    panel.setMarkers ({ 10, 20 });
    const int changesBefore = recorder.changes;
    // The typed time equals the other marker's. Were it committed before the deletion, 10 would
    // merge into 20 and the bin would then remove the only marker left.
    field (0).setText ("00:20.000");
    row (0).getDeleteButton().triggerClick();
    deliverMessages();
    EXPECT_EQ (timesOf (panel.getMarkers()), (std::vector<double> { 20 }));
    EXPECT_EQ (recorder.changes, changesBefore + 1);
    EXPECT_FALSE (row (0).getDeleteButton().getWantsKeyboardFocus()) << "pressing the bin commits no typed text";
}

TEST_F (MarkerPanelTest, ARebuildWhileAFieldHasTheFocusNotifiesNothing)
{
    field (1).grabKeyboardFocus();
    // Without real focus the rebuild would cause no focus loss and the rest would prove nothing,
    // so the test stops here in that case.
    ASSERT_TRUE (field (1).hasKeyboardFocus (false));
    // Committed during the rebuild, this text would move a marker to 10 and raise a change;
    // neither may happen.
    field (1).setText ("00:10.000");
    panel.setMarkers ({ 30, 40, 50 });
    deliverMessages();
    EXPECT_EQ (recorder.changes, 0);
    EXPECT_EQ (timesOf (panel.getMarkers()), (std::vector<double> { 30, 40, 50 }));
    EXPECT_EQ (field (1).getText(), formatMinutesSecondsMillis (40)) << "the typed text is lost";
}

TEST_F (MarkerPanelTest, SizesItselfForItsMarkersAndScrollsFromNine)
{
    struct Case
    {
        float scale;
        int markers, width, height, rowWidth;
    };
    // Each marker adds 30 px to the empty panel's 38: 38 + 8 x 30 = 278. From nine on the height
    // stays at 38 + 8.5 x 30 = 293, leaving a row half visible, and the rows become 10 px
    // narrower. At 1.5 the sizes grow in step, 293 x 1.5 = 439.5 being rounded to 440.
    for (auto c : { Case { 1.0f, 0, 170, 38, 0 }, Case { 1.0f, 8, 170, 278, 230 }, Case { 1.0f, 9, 170, 293, 220 },
                    Case { 1.0f, 12, 170, 293, 220 }, Case { 1.5f, 12, 255, 440, 330 } })
    {
        SCOPED_TRACE (juce::String (c.markers) + " markers at " + juce::String (c.scale));
        panel.setScale (c.scale);
        MarkerSet markers;
        for (int i = 0; i < c.markers; ++i)
            markers.insert (10.0 * i);
        panel.setMarkers (markers);
        // The position given to updateSize() survives changes of scale and of marker count.
        EXPECT_EQ (panel.getPosition(), juce::Point<int> (50, 100));
        EXPECT_EQ (panel.getWidth(), c.width);
        EXPECT_EQ (panel.getHeight(), c.height);
        EXPECT_EQ (panel.getList().getNumRows(), c.markers == 0 ? 0 : c.markers + 1);
        // An empty panel has no rows at all, not even the spare one, so row (0) may not be asked
        // for.
        if (c.markers > 0)
        {
            EXPECT_EQ (row (0).getWidth(), c.rowWidth);
        }
    }
}

TEST_F (MarkerPanelTest, ThePlayPositionHighlightsTheMarkersClosedSpan)
{
    struct Case
    {
        double position;
        bool highlighted;
    };
    // Row 0's marker covers 10 to 12 with both ends included. The cases run on one panel, so the
    // highlight has to switch on and off again.
    for (auto c : { Case { 9.999, false }, Case { 10, true }, Case { 12, true }, Case { 12.001, false }, Case { -1, false } })
    {
        SCOPED_TRACE (c.position);
        panel.setPlayPosition (c.position);
        EXPECT_EQ (row (0).getIndexLabel().findColour (juce::Label::textColourId),
                   c.highlighted ? Palette::peach : juce::Colour (0xff808080));
    }
}

TEST_F (MarkerPanelTest, PressesSelectOnlyRowNumbersAndCloseThePanelOutsideItsButtons)
{
    // Other components of the page: a value label in the button strip above the panel and one outside.
    juce::Label inStrip ({}, "12.5 %"), elsewhere ({}, "3");
    window.addAndMakeVisible (inStrip);
    window.addAndMakeVisible (elsewhere);
    inStrip.setBounds (60, 80, 40, 20);
    elsewhere.setBounds (300, 400, 40, 20);

    struct Case
    {
        const char* name;
        bool shownBefore;
        juce::Component* pressed;
        juce::Point<float> at; // in the pressed component
        bool shownAfter;
        std::vector<int> selected;
    };
    // The table points into row 1, so nothing in the loop may rebuild the rows. The two button
    // places differ only in x: a press at 55 leaves the panel open and one at 185 closes it. The
    // other labels carry numbers too, but only a row's own label may select.
    const std::vector<Case> cases {
        { "a row's number", true, &row (1).getIndexLabel(), { 5, 5 }, true, { 2 } },
        { "a number label in the button strip", true, &inStrip, { 5, 5 }, true, {} },
        { "the edit-markers button's place", true, &window, { 55, 90 }, true, {} },
        { "the add-marker button's place", true, &window, { 185, 90 }, false, {} },
        { "a number label outside", true, &elsewhere, { 5, 5 }, false, {} },
        { "the panel's own background", true, &panel, { 5, 30 }, true, {} },
        { "a row's number while hidden", false, &row (1).getIndexLabel(), { 5, 5 }, false, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        recorder.selected.clear();
        panel.setVisible (c.shownBefore);
        // The position is relative to the pressed component, so the panel has to convert it before
        // comparing it with its own area.
        panel.handlePress (mouse.event (*c.pressed, c.at));
        EXPECT_EQ (panel.isVisible(), c.shownAfter);
        EXPECT_EQ (recorder.selected, c.selected);
    }
}

TEST_F (MarkerPanelTest, DrawsAShadowedRoundedBodyWithAnEdge)
{
    panel.setScale (1.5f);
    panel.setMarkers ({ 10 });
    testsupport::RecordingGraphicsContext recorder;
    {
        juce::Graphics g (recorder);
        // Calls paint() alone, which leaves out the child components; otherwise the rows could add
        // to the two fills expected below.
        panel.paint (g);
    }
    using Kind = testsupport::RecordingGraphicsContext::Kind;
    EXPECT_EQ (recorder.operationsOfKind (Kind::maskFill).size(), 1u) << "the drop shadow";
    const auto fills = recorder.fills();
    ASSERT_EQ (fills.size(), 2u);
    ASSERT_TRUE (fills[0]->roundedRect.has_value());
    const float m = 6.0f; // 4 x 1.5
    // The body is inset by 6 px at both sides and shifted up by 3, which leaves 3 px above it and
    // 9 below.
    EXPECT_EQ (fills[0]->roundedRect->area, juce::Rectangle<float> (m, m - 3.0f, (float) panel.getWidth() - 2 * m, (float) panel.getHeight() - 2 * m));
    EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0xff343434));
    EXPECT_EQ (fills[1]->fill.colour, juce::Colour (0xff3d3d3d)) << "the stroked edge";
}
