/*
 * Checks the behaviour an overlay offers to its host: scaling, messages to listeners and text
 * drawn with a highlight. Drawing goes into a recording graphics context, which yields the glyph
 * runs in the order they were drawn, so colours, fonts and positions can be compared without
 * looking at pixels. The scale set on the overlay affects both its layout and its font height.
 */
#include "editor/AbstractOverlay.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"

using testsupport::RecordingGraphicsContext;

namespace
{
    using AbstractOverlayTest = testsupport::GuiTest;

    struct CountingOverlay : AbstractOverlay
    {
        // Counts layouts, so a test can tell a scale change that was acted on from one that was
        // ignored.
        void resized() override { ++layouts; }
        int layouts = 0;
    };

    struct Recorder : juce::ChangeListener, juce::ActionListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        void actionListenerCallback (const juce::String& message) override { actions.add (message); }
        int changes = 0;
        juce::StringArray actions;
    };

    std::vector<RecordingGraphicsContext::GlyphRun> runsOf (std::function<void (juce::Graphics&)> draw)
    {
        RecordingGraphicsContext recorder;
        {
            // The inner scope ends the Graphics object before the recorded runs are read.
            juce::Graphics g (recorder);
            draw (g);
        }
        return recorder.glyphRuns();
    }
}

TEST_F (AbstractOverlayTest, StartsAtScaleOneBufferedAndLaysOutOnlyOnARealScaleChange)
{
    CountingOverlay overlay;
    EXPECT_EQ (overlay.getScale(), 1.0f);
    EXPECT_NE (overlay.getCachedComponentImage(), nullptr) << "buffered to an image";

    // The scale is already 1, so this call must not trigger a layout.
    overlay.setScale (1.0f);
    EXPECT_EQ (overlay.layouts, 0);
    overlay.setScale (1.5f);
    EXPECT_EQ (overlay.layouts, 1);
    EXPECT_EQ (overlay.getScale(), 1.5f);
    // Half a pixel is added before scaling and the result is truncated: (420 + 0.5) x 1.5 =
    // 630.75, which gives 630.
    EXPECT_EQ (overlay.scaled (420), 630);
    EXPECT_EQ (overlay.scaled (2), 3) << "(2 + 0.5) x 1.5 = 3.75, truncated";
    overlay.setScale (1.5f);
    EXPECT_EQ (overlay.layouts, 1);
}

TEST_F (AbstractOverlayTest, BroadcastsCloseRequestsAndChoicesToItsHost)
{
    AbstractOverlay overlay;
    Recorder host;
    overlay.addChangeListener (&host);
    overlay.addActionListener (&host);
    overlay.sendChangeMessage();
    overlay.sendActionMessage ("someOverlay_choice");
    // Both kinds of message are delivered through the message queue, so the host hears nothing
    // until the loop runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (host.changes, 1);
    EXPECT_EQ (host.actions, juce::StringArray ("someOverlay_choice"));
    // The host is declared after the overlay and is destroyed first. Removing it here keeps the
    // overlay from holding a pointer to a dead listener.
    overlay.removeChangeListener (&host);
    overlay.removeActionListener (&host);
}

TEST_F (AbstractOverlayTest, ShadowedBoxTextDrawsAWhiteHighlightOnePixelBelowThenTheText)
{
    AbstractOverlay overlay;
    struct Case
    {
        bool bold, useColour;
        juce::Colour expected;
        juce::String style;
    };
    // The colour argument is the same in both cases. With useColour false it is ignored and the
    // translucent black is used.
    for (auto c : { Case { false, false, juce::Colour (0x55000000), "Regular" }, Case { true, true, juce::Colour (0xff123456), "Bold" } })
    {
        auto runs = runsOf ([&] (juce::Graphics& g) {
            overlay.drawShadowedBoxText (g, "Name", 10, 20, 200, 21, c.bold, juce::Justification::centredLeft, c.useColour,
                                         juce::Colour (0xff123456), 14.0f);
        });
        ASSERT_EQ (runs.size(), 2u);
        EXPECT_TRUE (runs[0].showsText ("Name"));
        EXPECT_EQ (runs[0].fill.colour, juce::Colour (0x7fffffff));
        EXPECT_EQ (runs[1].fill.colour, c.expected) << "bold " << c.bold;
        EXPECT_EQ (runs[1].typefaceStyle, c.style);
        EXPECT_FLOAT_EQ (runs[1].height, 14.0f);
        // Run 0 is the highlight and run 1 the text: same x, and y larger by one pixel.
        EXPECT_FLOAT_EQ (runs[0].positions[0].y - runs[1].positions[0].y, 1.0f);
        EXPECT_FLOAT_EQ (runs[0].positions[0].x, runs[1].positions[0].x);
    }
}

TEST_F (AbstractOverlayTest, ShadowedTextWrapsAtTheGivenWidthFromTheBaselineInRegularAtTheScale)
{
    AbstractOverlay overlay;
    overlay.setScale (1.25f);
    auto runs = runsOf ([&] (juce::Graphics& g) {
        overlay.drawShadowedText (g, "You are about to create a new global user preset.", 14, 30, 120, juce::Colours::black);
    });
    ASSERT_GE (runs.size(), 2u);
    EXPECT_EQ (runs.front().fill.colour, juce::Colour (0x99ffffff));
    EXPECT_EQ (runs.back().fill.colour, juce::Colours::black);
    // 14 px x 1.25 = 17.5 px. Only the font follows the scale here: the x of 14, the baseline of
    // 30 and the width of 120 are used as given.
    EXPECT_FLOAT_EQ (runs.back().height, 17.5f);
    EXPECT_EQ (runs.back().typefaceStyle, "Regular");

    // Highlight first (one pixel lower), then the text; both wrap onto more than one line inside 120 px.
    std::vector<float> highlightLines, textLines;
    for (auto& run : runs)
        for (auto& p : run.positions)
        {
            auto& lines = run.fill.colour == juce::Colours::black ? textLines : highlightLines;
            // Glyphs on one line share a baseline, so a new y value marks the start of a new line.
            if (lines.empty() || lines.back() != p.y)
                lines.push_back (p.y);
            EXPECT_GE (p.x, 14.0f);
            // The left edge 14 plus the width 120 gives the limit of 134 for the start of each
            // glyph.
            EXPECT_LT (p.x, 134.0f);
        }
    ASSERT_GE (textLines.size(), 2u);
    EXPECT_FLOAT_EQ (textLines.front(), 30.0f);
    EXPECT_FLOAT_EQ (highlightLines.front(), 31.0f);
}
