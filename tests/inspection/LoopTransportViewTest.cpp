#include "inspection/LoopTransportView.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "tests/support/SyntheticMouse.h"

namespace
{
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
    EXPECT_NEAR (view.getLoopEnd(), 2.1, 1e-12);
    // The start handle (top, right of the start line) dragged far right of the end.
    mouse.drag (view, { { 205.0f, 5.0f }, { 900.0f, 5.0f } });
    EXPECT_NEAR (view.getLoopStart(), 2.0, 1e-12);
    EXPECT_GE (view.getLoopEnd() - view.getLoopStart(), LoopTransportView::minimumLoopSeconds - 1e-12);

    // Each release tells the listener where the loop now starts, in samples.
    EXPECT_EQ (starts.samples, (std::vector<juce::int64> { 88200, 88200 }));
    EXPECT_EQ (view.getLoopEndSample(), 92610);

    // A press on neither handle moves no loop (it would seek a transport).
    mouse.drag (view, { { 400.0f, 50.0f }, { 800.0f, 50.0f } });
    EXPECT_NEAR (view.getLoopStart(), 2.0, 1e-12);
    EXPECT_EQ (starts.samples.size(), 2u);
}

TEST_F (LoopTransportViewTest, NoLengthDividesByNothing)
{
    view.setTotalLength (0.0, 0);
    EXPECT_EQ (view.getLoopStartX(), 0);
    EXPECT_EQ (view.getLoopEndX(), 1000);
    EXPECT_EQ (view.getLoopStartSample(), 0);
    EXPECT_EQ (view.getLoopEndSample(), 0);
    mouse.drag (view, { { 995.0f, 90.0f }, { 10.0f, 90.0f } });
    EXPECT_TRUE (std::isfinite (view.getLoopEnd()));
    EXPECT_NEAR (view.getLoopEnd(), 2.1, 1e-12); // at least a tenth after the start
    view.setLoopEnd (0.0);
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
    for (auto r : { juce::Rectangle<float> (200, 0, 1, 100), { 599, 0, 1, 100 }, { 200, 0, 15, 24 }, { 584, 76, 15, 24 } })
        EXPECT_TRUE (has (r)) << r.toString();
    juce::Rectangle<float> startHandle, endHandle;
    for (const auto& r : loopFills)
        if (r.getHeight() < 100.0f)
            (r.getY() < 50.0f ? startHandle : endHandle) = (r.getY() < 50.0f ? startHandle : endHandle).getUnion (r);
    EXPECT_EQ (startHandle, juce::Rectangle<float> (200, 0, 31, 24));
    EXPECT_EQ (endHandle, juce::Rectangle<float> (569, 76, 30, 24));

    // Carets on both handles, a shadow one pixel higher first.
    int carets = 0;
    for (const auto& run : recorder.glyphRuns())
        carets += run.text().containsChar (0xf0d9) ? 1 : 0;
    EXPECT_EQ (carets, 4);
}
}
