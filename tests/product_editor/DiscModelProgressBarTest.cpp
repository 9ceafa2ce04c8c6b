/*
 * Checks how the strip turns a list of segment states into coloured columns. Each test sets states
 * and size, paints into a recording context through the fixture and inspects the fills left after
 * the background.
 */
#include "product_editor/DiscModelProgressBar.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "ui/Palette.h"

using testsupport::RecordingGraphicsContext;

namespace
{
    struct DiscModelProgressBarTest : testsupport::GuiTest
    {
        /** The columns drawn (every fill after the background). */
        std::vector<const RecordingGraphicsContext::Operation*> columns()
        {
            // Drops the previous paint, so columns returned by an earlier call should not be used
            // after this one.
            recorder.clear();
            juce::Graphics g (recorder);
            strip.paint (g);
            auto fills = recorder.fills();
            EXPECT_FALSE (fills.empty());
            // A failed EXPECT does not end the function, so this guard keeps front() and erase()
            // off an empty list.
            if (! fills.empty())
            {
                EXPECT_EQ (fills.front()->fill.colour, juce::Colour (0xff444444));
                fills.erase (fills.begin());
            }
            return fills;
        }

        DiscModelProgressBar strip;
        RecordingGraphicsContext recorder;
    };
}

TEST_F (DiscModelProgressBarTest, ColumnsShareTheStripsWidthWithoutGaps)
{
    const std::vector<int> known (120, 2);
    strip.setSegmentStates (&known);
    for (int width : { 120, 150, 180 })
    {
        SCOPED_TRACE (width);
        strip.setSize (width, 2);
        const auto cols = columns();
        ASSERT_EQ (cols.size(), 120u);
        float x = 0;
        for (auto* col : cols)
        {
            // The comparison is exact: at 150 pixels a segment averages 1.25, and columns may
            // differ in width, but each must begin precisely where the last one ended.
            EXPECT_EQ (col->bounds.getX(), x);
            EXPECT_EQ (col->bounds.getHeight(), 2.0f);
            if (width == 120)
            {
                EXPECT_EQ (col->bounds.getWidth(), 1.0f);
            }
            x = col->bounds.getRight();
        }
        EXPECT_EQ (x, (float) width);
    }
}

TEST_F (DiscModelProgressBarTest, StatesPickTheColourAndADisabledStripFades)
{
    strip.setSize (120, 2);
    const std::vector<int> states { 0, 1, 2, 7, 0 };
    strip.setSegmentStates (&states);
    auto cols = columns();
    ASSERT_EQ (cols.size(), 3u) << "unknown segments are not drawn";
    EXPECT_EQ (cols[0]->fill.colour, Palette::pink);
    // State 0 leaves segment 0 blank, so the first column belongs to segment 1. Five states still
    // take one pixel each here instead of stretching over all 120.
    EXPECT_EQ (cols[0]->bounds.getX(), 1.0f);
    EXPECT_EQ (cols[1]->fill.colour, Palette::skyBlue);
    EXPECT_EQ (cols[2]->fill.colour, Palette::pink) << "any other state is outdated";

    juce::Component parent;
    parent.addAndMakeVisible (strip);
    parent.setEnabled (false);
    cols = columns();
    EXPECT_EQ (cols[1]->fill.colour, Palette::skyBlue.withAlpha ((juce::uint8) 0x4c)) << "a disabled parent fades it";
    // Outside the disabled parent the strip no longer inherits its disabled state.
    parent.removeChildComponent (&strip);

    // No states, or none yet: only the background.
    strip.setSegmentStates (nullptr);
    // The background has already been checked and removed by columns(), so an empty result means
    // that nothing else was painted.
    EXPECT_TRUE (columns().empty());
    const std::vector<int> none;
    strip.setSegmentStates (&none);
    EXPECT_TRUE (columns().empty());

    // More states than segments draw past the right edge.
    const std::vector<int> many (130, 1);
    strip.setSegmentStates (&many);
    cols = columns();
    ASSERT_EQ (cols.size(), 130u);
    EXPECT_GE (cols.back()->bounds.getX(), 120.0f);
}
