// The product editor's track-mark controls: the marker list's listener, the add and edit buttons, and the
// seek to a mark through REAPER's edit cursor.
#include "tests/product_editor/ProductEditorFixture.h"

#include "disc/TimeText.h"
#include "product/ProductParameters.h"
#include "tests/support/ReaperFakes.h"
#include "tests/support/SyntheticMouse.h"

using P = ProductParameters;

namespace
{
    // Opens the editor on a side that runs from 100 s to 200 s of the project. A mark's position
    // counts from the side's begin, so a mark at 30 s lies at project time 130 s.
    class ProductEditorMarkers : public ProductEditorTest
    {
    protected:
        void SetUp() override
        {
            ProductEditorTest::SetUp();
            processor.swallowCommands = true;
            open();
            auto& state = processor.getStateManager();
            state.setProperty (P::projectBeginProperty, formatTimeText (100.0));
            state.setProperty (P::projectEndProperty, formatTimeText (200.0));
            // Drops what opening the editor and storing the two times recorded, so a test starts
            // with an empty command log.
            processor.commands.clear();
        }

        void TearDown() override
        {
            // The editor goes first, while the processor it was opened on still exists.
            editor.reset();
            ProductEditorTest::TearDown();
        }

        int markersCommands() const
        {
            return (int) std::count_if (processor.commands.begin(), processor.commands.end(),
                                        [] (auto& c) { return c.item == LatheCommand::markersChanged; });
        }
    };
}

TEST_F (ProductEditorMarkers, TheListsChangesAreStoredAndSentAndTheAddButtonKeepsToTheSide)
{
    auto& e = *editor;
    auto& state = processor.getStateManager();

    struct Row
    {
        const char* name;
        double position;
        bool added;
    };
    // The side is 200 - 100 = 100 s long and its end counts as inside: 100.0 is taken and 100.5 is
    // refused.
    for (const auto& r : { Row { "inside the side", 30.0, true }, Row { "at its end", 100.0, true }, Row { "beyond its end", 100.5, false } })
    {
        SCOPED_TRACE (r.name);
        // Both counts are read afresh for each row because the marks pile up: the third row starts
        // with two stored.
        const int before = markersCommands();
        const auto stored = parseMarkersProperty (state);
        // The label's text is the one place where the row's position is entered, and it is set
        // without notifying listeners, so the button press alone has to add the mark.
        e.discPositionTimeLabel.setText (formatTimeText (r.position), juce::dontSendNotification);
        e.buttonClicked (&e.addMarkerButton);
        EXPECT_EQ (markersCommands(), before + (r.added ? 1 : 0));
        EXPECT_EQ (parseMarkersProperty (state).size(), stored.size() + (r.added ? 1u : 0u));
    }
    EXPECT_EQ (parseMarkersProperty (state), (MarkerSet { 30.0, 100.0 }));
    EXPECT_TRUE (e.markerPanel.isVisible()) << "a list with marks shows";

    // The edit button hides a shown list, and shows a hidden one only when it holds marks.
    e.buttonClicked (&e.editMarkerButton);
    EXPECT_FALSE (e.markerPanel.isVisible());
    e.buttonClicked (&e.editMarkerButton);
    EXPECT_TRUE (e.markerPanel.isVisible());

    // The panel is emptied first and the listener's callback is then called by hand; the callback
    // has to carry the empty list into the stored property.
    e.markerPanel.setMarkers ({});
    e.markersChanged();
    EXPECT_FALSE (e.markerPanel.isVisible()) << "an empty list hides";
    EXPECT_TRUE (parseMarkersProperty (state).isEmpty());
    e.buttonClicked (&e.editMarkerButton);
    EXPECT_FALSE (e.markerPanel.isVisible());
}

TEST_F (ProductEditorMarkers, SelectingAMarkMovesReapersCursorToItsProjectTime)
{
    auto& e = *editor;
    e.markers = { 5.0, 15.0 };
    e.projectBeginTime = 100.0;

    // Without the bridge the play head cannot move the transport.
    fakereaper::reset();
    processor.setPlayHead (nullptr);
    // Number 1 names an existing mark, as the calls below show, so the empty cursor list comes
    // from the missing bridge and not from a bad number.
    e.markerSelected (1);
    EXPECT_TRUE (fakereaper::state.cursorPositions.empty());

    static fakereaper::Vst3HostContext reaper (fakereaper::Vst3HostContext::Mode::reaper); // outlives every bridge
    processor.setIHostApplication (&reaper);
    // Marks are numbered from one: 2 gives 100 + 15 = 115 and 1 gives 100 + 5 = 105, while 0 and 3
    // lie outside the two marks and move nothing.
    for (const int n : { 2, 0, 3, 1 })
        e.markerSelected (n);
    EXPECT_EQ (fakereaper::state.cursorPositions, (std::vector<double> { 115.0, 105.0 }));
}

TEST_F (ProductEditorMarkers, ADoubleClickOnTheTimelineMovesReapersCursorToTheSectionInProjectTime)
{
    auto& e = *editor;
    auto& state = processor.getStateManager();
    // The side runs from 100 s to 200 s of the project; one mark 30 s into it.
    setParameter (P::HostPlayHeadSync, 1.0);
    setParameter (P::MarkLengthSec, 2.0);
    storeMarkersProperty ({ 30.0 }, state);
    tick();
    auto& bar = e.playheadProgressBar;
    ASSERT_EQ (bar.getLength(), 100.0);
    ASSERT_EQ (bar.getMarkerSections().size(), 1u);

    static fakereaper::Vst3HostContext reaper (fakereaper::Vst3HostContext::Mode::reaper); // outlives every bridge
    processor.setIHostApplication (&reaper);
    fakereaper::reset();
    testsupport::SyntheticMouse mouse;
    const auto doubleClick = [&] (float x) { bar.mouseDoubleClick (mouse.event (bar, { x, 7.0f }, {}, nullptr, 2)); };
    // The seek goes to the begin of the section, not to the point clicked. The mark covers 30 s to
    // 32 s, so a click at its centre gives 130, and the content section after it begins at 132.
    doubleClick (bar.getMarkerSectionBounds (0).getCentreX());
    doubleClick (bar.getContentSectionBounds (1).getCentreX());
    EXPECT_EQ (fakereaper::state.cursorPositions, (std::vector<double> { 130.0, 132.0 }));

    // The side moves: the next refresh gives the bar its new begin.
    state.setProperty (P::projectBeginProperty, formatTimeText (50.0));
    // The length stays 100 s and the mark stays at 30 s, so the new begin alone turns the seek
    // into 50 + 30 = 80.
    state.setProperty (P::projectEndProperty, formatTimeText (150.0));
    tick();
    fakereaper::state.cursorPositions.clear();
    doubleClick (bar.getMarkerSectionBounds (0).getCentreX());
    EXPECT_EQ (fakereaper::state.cursorPositions, (std::vector<double> { 80.0 }));
}
