/*
 * Checks a view in which a loop's start and end are dragged by handles and a press elsewhere seeks
 * a transport. The first fixture has no transport and covers the loop limits, the conversion
 * between pixels, seconds and samples, and painting. The second connects a real transport and
 * covers seeking, stopping, cursors and resetting the loop to the play position. Both use a view
 * 1000 pixels wide for ten seconds, so without zoom 100 pixels are one second, and most expected
 * numbers follow from that. The handles exist only in loop mode, so tests that grab one switch it
 * on first.
 */
#include "inspection/LoopTransportView.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "tests/support/SyntheticMouse.h"

namespace
{
// Keeps each reported value in order, so a notice that repeats the same start still shows up.
struct LoopStarts : LoopTransportView::Listener
{
    void loopStartChanged (juce::int64 sample) override { samples.push_back (sample); }
    std::vector<juce::int64> samples;
};

struct LoopTransportViewTest : testsupport::GuiTest
{
    void SetUp() override
    {
        view.setSize (1000, 100);
        // 441000 samples over 10 s make 44100 per second, the factor behind the sample numbers
        // expected below.
        view.setTotalLength (10.0, 441000);
        view.setLoopMode (true);
        view.setLoopStart (2.0);
        view.setLoopEnd (6.0);
        view.addListener (&starts);
    }

    LoopTransportView view;
    LoopStarts starts;
    testsupport::SyntheticMouse mouse;
};

TEST_F (LoopTransportViewTest, HandlesNeverMakeTheLoopShorterThanATenthOfASecond)
{
    ASSERT_EQ (view.getLoopStartX(), 200);
    ASSERT_EQ (view.getLoopEndX(), 600);

    // The end handle (bottom, left of the end line) dragged far left of the start.
    mouse.drag (view, { { 590.0f, 90.0f }, { 300.0f, 90.0f }, { 50.0f, 90.0f } });
    // The pointer ends at 50, which is 0.5 s and before the start, so the end stops at 2.0 + 0.1 =
    // 2.1 s.
    EXPECT_NEAR (view.getLoopEnd(), 2.1, 1e-12);
    // The start handle (top, right of the start line) dragged far right of the end.
    mouse.drag (view, { { 205.0f, 5.0f }, { 900.0f, 5.0f } });
    // The limit works from the other side too: at x = 900 the start would be near 9 s, but it
    // stops at 2.1 - 0.1 = 2.0 s. The tolerance is there because 0.1 has no exact binary form.
    EXPECT_NEAR (view.getLoopStart(), 2.0, 1e-12);
    EXPECT_GE (view.getLoopEnd() - view.getLoopStart(), LoopTransportView::minimumLoopSeconds - 1e-12);

    // Each release tells the listener where the loop now starts, in samples.
    EXPECT_EQ (starts.samples, (std::vector<juce::int64> { 88200, 88200 }));
    // 2.1 s x 44100 = 92610. The listener got 88200 = 2.0 x 44100 twice, so releasing the end
    // handle also reports the start, although that did not move.
    EXPECT_EQ (view.getLoopEndSample(), 92610);

    // A press on neither handle moves no loop (it would seek a transport).
    mouse.drag (view, { { 400.0f, 50.0f }, { 800.0f, 50.0f } });
    EXPECT_NEAR (view.getLoopStart(), 2.0, 1e-12);
    EXPECT_EQ (starts.samples.size(), 2u);
}

TEST_F (LoopTransportViewTest, NoLengthDividesByNothing)
{
    // The loop times of 2 s and 6 s remain, but no length is left to place them by, so the lines
    // fall back to the two edges of the view.
    view.setTotalLength (0.0, 0);
    EXPECT_EQ (view.getLoopStartX(), 0);
    EXPECT_EQ (view.getLoopEndX(), 1000);
    EXPECT_EQ (view.getLoopStartSample(), 0);
    EXPECT_EQ (view.getLoopEndSample(), 0);
    // With the end line at x = 1000 the end handle lies just left of it, so a press at 995 takes
    // hold of it.
    mouse.drag (view, { { 995.0f, 90.0f }, { 10.0f, 90.0f } });
    EXPECT_TRUE (std::isfinite (view.getLoopEnd()));
    EXPECT_NEAR (view.getLoopEnd(), 2.1, 1e-12); // at least a tenth after the start
    view.setLoopEnd (0.0);
    // An end at zero reads as sample -1, which differs from the 0 returned above for a later end
    // without a length.
    EXPECT_EQ (view.getLoopEndSample(), -1);

    testsupport::RecordingGraphicsContext recorder;
    {
        juce::Graphics g (recorder);
        view.paint (g);
    }
    for (const auto* op : recorder.fills())
        EXPECT_TRUE (op->bounds.isFinite());
}

TEST_F (LoopTransportViewTest, PaintsLoopLinesAndHandlesInLoopColour)
{
    testsupport::RecordingGraphicsContext recorder;
    {
        juce::Graphics g (recorder);
        view.paint (g);
    }
    std::vector<juce::Rectangle<float>> loopFills;
    for (const auto* op : recorder.fills())
        if (! op->fill.isGradient && op->fill.colour == juce::Colour (LoopTransportView::loopColour))
            loopFills.push_back (op->bounds);

    // The two lines, the filled halves of the handles inside their 3 px outlines.
    const auto has = [&loopFills] (juce::Rectangle<float> r) { return std::find (loopFills.begin(), loopFills.end(), r) != loopFills.end(); };
    // The end line is drawn at 599, so its right side meets the loop end at x = 600. The filled
    // halves lie against the lines: 200..215 for the start, 584..599 for the end.
    for (auto r : { juce::Rectangle<float> (200, 0, 1, 100), { 599, 0, 1, 100 }, { 200, 0, 15, 24 }, { 584, 76, 15, 24 } })
        EXPECT_TRUE (has (r)) << r.toString();
    juce::Rectangle<float> startHandle, endHandle;
    // Anything lower than the full 100 pixels belongs to a handle, and its y tells which one. The
    // union can begin with an empty rectangle because JUCE then returns the other one, so the
    // origin is not drawn into the result.
    for (const auto& r : loopFills)
        if (r.getHeight() < 100.0f)
            (r.getY() < 50.0f ? startHandle : endHandle) = (r.getY() < 50.0f ? startHandle : endHandle).getUnion (r);
    EXPECT_EQ (startHandle, juce::Rectangle<float> (200, 0, 31, 24));
    EXPECT_EQ (endHandle, juce::Rectangle<float> (569, 76, 30, 24));

    // Carets on both handles, a shadow one pixel higher first.
    int carets = 0;
    for (const auto& run : recorder.glyphRuns())
        carets += run.text().containsChar (0xf0d9) ? 1 : 0;
    // Two handles with two draws each, the shadow and the caret itself.
    EXPECT_EQ (carets, 4);
}

//==============================================================================
/** A view that shows and moves a transport playing ten seconds of silence at 1 kHz. */
struct LoopTransportViewWithSourceTest : testsupport::GuiTest
{
    void SetUp() override
    {
        material.setSize (2, 10000);
        // setSize() leaves the samples uninitialised, so the silence has to be written.
        material.clear();
        // The false means the source refers to the samples in material without copying them, so
        // material must outlive it; the order of the members sees to that.
        source = std::make_unique<juce::MemoryAudioSource> (material, false);
        transport.setSource (source.get());
        // At 1000 Hz the 10000 samples last 10 s, and one sample is a millisecond, which is why
        // positions are compared to within 1e-3.
        transport.prepareToPlay (512, 1000.0);
        view = std::make_unique<LoopTransportView> (&transport);
        view->setSize (1000, 100);
        view->setTotalLength (10.0, 10000);
    }

    void TearDown() override
    {
        // The view holds a pointer to the transport and goes first; then the transport lets go of
        // the source before that is destroyed.
        view.reset();
        transport.setSource (nullptr);
    }

    juce::AudioBuffer<float> material;
    std::unique_ptr<juce::MemoryAudioSource> source;
    BetterAudioTransportSource transport;
    std::unique_ptr<LoopTransportView> view;
    testsupport::SyntheticMouse mouse;
};

TEST_F (LoopTransportViewWithSourceTest, APressAwayFromTheHandlesSeeksToTheTimeUnderTheMouse)
{
    struct Case
    {
        const char* name;
        bool loop;
        double viewStart, zoom;
        float x;
        double seconds;
    };
    // Solving for the time gives t = start + x / width x length / zoom. In the zoomed window x =
    // 500 is 2 + 0.5 x 5 = 4.5 s; x = 2000 would be 12 s and is held at 10, and x = -30 would be
    // -0.3 s and is held at 0.
    for (const auto& c : { Case { "whole length", false, 0.0, 1.0, 250.0f, 2.5 },
                           // The window starts at 2 s and shows 5 s: x = (t - start) / length x zoom x width.
                           Case { "zoomed window", false, 2.0, 2.0, 500.0f, 4.5 },
                           Case { "past the end", false, 2.0, 2.0, 2000.0f, 10.0 },
                           Case { "before the start", false, 0.0, 1.0, -30.0f, 0.0 },
                           // The loop from 2 s to 6 s; the middle of the strip is not a handle.
                           Case { "loop mode", true, 2.0, 2.0, 400.0f, 4.0 } })
    {
        SCOPED_TRACE (c.name);
        view->setLoopMode (c.loop);
        view->setLoopStart (2.0);
        view->setLoopEnd (6.0);
        view->setViewRange (c.viewStart, c.zoom);
        // No case expects 7 s, so a press that failed to seek could not pass by accident.
        transport.setPosition (7.0);
        view->mouseDown (mouse.event (*view, { c.x, 50.0f }));
        EXPECT_NEAR (transport.getCurrentPosition(), c.seconds, 1e-3);
        view->mouseUp (mouse.event (*view, { c.x, 50.0f }));
    }

    // Dragging keeps seeking.
    view->setLoopMode (false);
    view->setViewRange (0.0, 1.0);
    mouse.drag (*view, { { 100.0f, 50.0f }, { 300.0f, 50.0f }, { 650.0f, 50.0f } });
    EXPECT_NEAR (transport.getCurrentPosition(), 6.5, 1e-3);
}

TEST_F (LoopTransportViewWithSourceTest, GrabbingAHandleStopsPlaybackWhereItIs)
{
    view->setLoopMode (true);
    view->setLoopStart (2.0);
    view->setLoopEnd (6.0);
    transport.setPosition (3.0);
    transport.start();
    ASSERT_TRUE (transport.isPlaying());
    view->mouseDown (mouse.event (*view, { 205.0f, 5.0f }));
    EXPECT_FALSE (transport.isPlaying());
    // The press at x = 205 lies over 2.05 s, so a position still at 3 s shows that grabbing a
    // handle does not seek.
    EXPECT_NEAR (transport.getCurrentPosition(), 3.0, 1e-3);
    view->mouseUp (mouse.event (*view, { 205.0f, 5.0f }));
}

TEST_F (LoopTransportViewWithSourceTest, TheCursorShowsWhichLoopEdgeAHandleMoves)
{
    view->setLoopMode (true);
    view->setLoopStart (2.0);
    view->setLoopEnd (6.0);
    using Cursor = juce::MouseCursor;
    struct Case
    {
        juce::Point<float> at;
        Cursor::StandardCursorType cursor;
    };
    // The start handle covers x 200..230 at the top, the end handle x 569..598 at the bottom.
    for (const auto& c : { Case { { 205, 5 }, Cursor::LeftEdgeResizeCursor }, Case { { 230, 23 }, Cursor::LeftEdgeResizeCursor },
                           Case { { 231, 5 }, Cursor::NormalCursor }, Case { { 205, 50 }, Cursor::NormalCursor },
                           Case { { 590, 90 }, Cursor::RightEdgeResizeCursor }, Case { { 569, 76 }, Cursor::RightEdgeResizeCursor },
                           Case { { 599, 90 }, Cursor::NormalCursor }, Case { { 590, 5 }, Cursor::NormalCursor } })
    {
        SCOPED_TRACE (c.at.toString());
        view->mouseMove (mouse.event (*view, c.at));
        EXPECT_TRUE (view->getMouseCursor() == c.cursor);
    }

    // The last case left the normal cursor, so the resize cursor is set again before leaving can
    // be seen to drop it.
    view->mouseMove (mouse.event (*view, { 205, 5 }));
    view->mouseExit (mouse.event (*view, { 205, -5 }));
    EXPECT_TRUE (view->getMouseCursor() == Cursor::NormalCursor) << "leaving drops the resize cursor";

    view->setLoopMode (false);
    view->mouseMove (mouse.event (*view, { 205, 5 }));
    EXPECT_TRUE (view->getMouseCursor() == Cursor::NormalCursor) << "no handles outside loop mode";
}

TEST_F (LoopTransportViewWithSourceTest, ResettingTheLoopRunsItFromTheStartToThePlayPosition)
{
    struct Case
    {
        const char* name;
        double start, end, position;
        double newStart, newEnd;
    };
    // The new loop starts at 0 and ends at the play position, even if that was outside the old
    // loop. With the play head at 0 the minimum length applies and the end becomes 0.1 s.
    for (const auto& c : { Case { "play head inside", 2.0, 6.0, 4.5, 0.0, 4.5 }, Case { "play head beyond", 2.0, 6.0, 8.0, 0.0, 8.0 },
                           Case { "play head at the start", 2.0, 6.0, 0.0, 0.0, 0.1 },
                           Case { "loop from the start", 0.0, 3.0, 7.0, 0.0, 7.0 } })
    {
        SCOPED_TRACE (c.name);
        view->setLoopStart (c.start);
        view->setLoopEnd (c.end);
        transport.setPosition (c.position);
        view->resetLoopToPlayPosition();
        EXPECT_NEAR (view->getLoopStart(), c.newStart, 1e-9);
        EXPECT_NEAR (view->getLoopEnd(), c.newEnd, 1e-3);
    }

    // The press form acts in the top 20 pixels, and in loop mode in the bottom 20 too.
    struct Press
    {
        bool loop;
        float y;
        bool resets;
    };
    // The borders are half open in a view 100 pixels high: y = 19 resets and 20 does not, and in
    // loop mode 80 resets and 79 does not.
    for (const auto& p : { Press { false, 5.0f, true }, Press { false, 19.0f, true }, Press { false, 20.0f, false },
                           Press { false, 90.0f, false }, Press { true, 90.0f, true }, Press { true, 80.0f, true },
                           Press { true, 79.0f, false } })
    {
        SCOPED_TRACE (juce::String (p.y) + (p.loop ? " loop" : ""));
        view->setLoopMode (p.loop);
        // A reset in the previous case has overwritten the loop, so each case sets it again.
        view->setLoopStart (2.0);
        view->setLoopEnd (6.0);
        transport.setPosition (4.5);
        // x = 500 lies over 5 s while the transport stands at 4.5 s, so an end of 4.5 shows that
        // the play position counts and not the mouse.
        view->resetLoopToPlayPosition (mouse.event (*view, { 500.0f, p.y }));
        EXPECT_EQ (view->getLoopStart(), p.resets ? 0.0 : 2.0);
        EXPECT_NEAR (view->getLoopEnd(), p.resets ? 4.5 : 6.0, 1e-3);
    }
}
}
