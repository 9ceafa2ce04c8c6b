/*
 * Checks what the time rulers draw around a waveform thumbnail by painting them into a recording
 * graphics context instead of comparing images. A test loads a waveform and sizes the rulers with
 * show, changes public fields of the rulers or thumbnail, then calls paintRulers, which sorts the
 * recorded operations by colour into lists of positions and texts. Fields keep their values until
 * the test ends, so later steps in a test build on the earlier ones. Expected tick positions are
 * centres: left margin, plus whole pixels, plus 0.5.
 */
#include "inspection/ThumbnailComponent.h"
#include "inspection/ThumbnailRulers.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"

#include <limits>

namespace
{
using Recorder = testsupport::RecordingGraphicsContext;

// One paint's result. Each list keeps the drawing order, which lets a test pair tickX[0] with
// labels[0].
struct Painted
{
    std::vector<float> tickX;
    std::vector<juce::String> labels;
    std::vector<juce::Rectangle<float>> labelBounds; // first glyph position and run height
    std::vector<float> baselineY;
    std::vector<juce::Rectangle<float>> revolutionBands;
    // Counts everything recorded, in whatever colour, so a test for an empty paint also notices
    // drawing that none of the lists would hold.
    size_t operations = 0;
};

Painted paintRulers (ThumbnailRulers& rulers)
{
    Recorder recorder;
    {
        // The inner scope ends the Graphics before the recording is read.
        juce::Graphics g (recorder);
        rulers.paint (g);
    }
    Painted p;
    p.operations = recorder.operations().size();
    for (const auto* op : recorder.fills())
    {
        // Ticks and revolution bands are both plain fills and only their colour separates them:
        // were the two colours equal, bands would be counted as ticks.
        if (op->fill.colour == juce::Colour (ThumbnailRulers::tickColour))
            p.tickX.push_back (op->bounds.getCentreX());
        else if (op->fill.colour == juce::Colour (ThumbnailRulers::revolutionColour))
            p.revolutionBands.push_back (op->bounds);
    }
    for (const auto* op : recorder.operationsOfKind (Recorder::Kind::drawLine))
        if (op->fill.colour == juce::Colour (ThumbnailRulers::baselineColour))
            p.baselineY.push_back (op->bounds.getY());
    for (const auto& run : recorder.glyphRuns())
        if (run.fill.colour == juce::Colour (ThumbnailRulers::labelColour))
        {
            p.labels.push_back (run.text());
            p.labelBounds.push_back ({ run.positions.front().x, run.positions.front().y, 0.0f, run.height });
        }
    return p;
}

struct ThumbnailRulersTest : testsupport::GuiTest
{
    ThumbnailComponent thumbnail;
    // Declared after the thumbnail it is built from, so it is constructed later and destroyed
    // first.
    ThumbnailRulers rulers { thumbnail };

    /** A thumbnail of `seconds` at 10 values per second, and rulers as wide as the margin plus pixelsPerSecond
        for each second. */
    void show (double seconds, float pixelsPerSecond, int channels = 1, int height = 60)
    {
        const int n = (int) (seconds * 10.0);
        juce::AudioBuffer<float> buffer (channels, n);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, (i % 2) ? 0.5f : -0.5f);
        thumbnail.setWaveformData (buffer, 10.0);
        // The margin is read as it stands at this call: 20 s at 80 px per second with a margin of
        // 20 gives a width of 1620.
        rulers.setSize (rulers.leftMargin + (int) (pixelsPerSecond * (float) seconds), height);
    }
};

struct TickCase
{
    float pixelsPerSecond;
    double seconds;
    // The seconds expected to carry both a tick and a label, in drawing order.
    std::vector<int> tickedSeconds;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case, in place of
// the struct's raw bytes.
void PrintTo (const TickCase& c, std::ostream* os)
{
    *os << c.pixelsPerSecond << " px/s";
}

struct ThumbnailRulersTickTest : ThumbnailRulersTest, ::testing::WithParamInterface<TickCase>
{
};

// Includes last when a step lands on it: range (0, 25, 5) ends with 25. The step must be positive,
// or the loop would not end.
std::vector<int> range (int first, int last, int step)
{
    std::vector<int> v;
    for (int n = first; n <= last; n += step)
        v.push_back (n);
    return v;
}

TEST_P (ThumbnailRulersTickTest, TicksThinOutWithThePixelsPerSecond)
{
    const auto& c = GetParam();
    show (c.seconds, c.pixelsPerSecond);

    const auto p = paintRulers (rulers);
    std::vector<float> expectedX;
    std::vector<juce::String> expectedLabels;
    for (int n : c.tickedSeconds)
    {
        // The offset is cut to whole pixels before the margin and half pixel are added: second 5
        // at 35 px per second lies at 175 + 20.5 = 195.5.
        expectedX.push_back ((float) (int) ((float) n * c.pixelsPerSecond) + 20.5f);
        expectedLabels.push_back (juce::String::formatted ("%02d:%02d", n / 60, n % 60));
    }
    EXPECT_EQ (p.tickX, expectedX);
    EXPECT_EQ (p.labels, expectedLabels);
}

// The tick at the end of the length lies one pixel right of the ruler area and is never drawn.
INSTANTIATE_TEST_SUITE_P (Spacing, ThumbnailRulersTickTest,
                          ::testing::Values (TickCase { 80.0f, 20.0, range (0, 19, 1) }, TickCase { 70.0f, 10.0, range (0, 9, 1) },
                                             TickCase { 40.0f, 30.0, range (0, 25, 5) }, TickCase { 35.0f, 20.0, range (0, 15, 5) },
                                             TickCase { 10.0f, 60.0, range (0, 50, 10) }, TickCase { 7.0f, 60.0, range (0, 50, 10) },
                                             TickCase { 6.0f, 180.0, { 0, 60, 120 } }, TickCase { 5.0f, 180.0, { 0, 60, 120 } }));

TEST_F (ThumbnailRulersTest, LabelsShowTheTimeOffsetAndTicksKeepItsFraction)
{
    show (20.0, 80.0f);

    rulers.timeOffset = 120.0;
    auto p = paintRulers (rulers);
    ASSERT_FALSE (p.tickX.empty());
    EXPECT_EQ (p.tickX[0], 20.5f);
    EXPECT_EQ (p.labels[0], "02:00");

    // 0.4 s of pixels (32) to the left: the tick of n = 0 falls outside, n = 1 reads 02:01.
    rulers.timeOffset = 120.4;
    p = paintRulers (rulers);
    ASSERT_FALSE (p.tickX.empty());
    EXPECT_EQ (p.tickX[0], 48.0f + 20.5f);
    EXPECT_EQ (p.labels[0], "02:01");
    EXPECT_EQ (p.labels[1], "02:02");

    // The page's margin of 0: the tick of n = 0 would sit at x = 0.5 and is left out.
    rulers.timeOffset = 120.0;
    rulers.leftMargin = 0;
    rulers.setSize (1600, 60); // still 80 px per second
    p = paintRulers (rulers);
    ASSERT_FALSE (p.tickX.empty());
    EXPECT_EQ (p.tickX[0], 80.5f);
    EXPECT_EQ (p.labels[0], "02:01");

    // Zoomed in 4x from 5 s: 4 x 80 px per second, the first visible second is 5.
    rulers.zoom = 4.0;
    rulers.viewStart = 5.0;
    p = paintRulers (rulers);
    ASSERT_FALSE (p.tickX.empty());
    // Second 5 would sit at x = 0.5 and is left out with the margin still 0, so the first tick is
    // second 6, which reads 120 + 6 = 126 s.
    EXPECT_EQ (p.tickX[0], 320.5f);
    EXPECT_EQ (p.labels[0], "02:06");
}

TEST_F (ThumbnailRulersTest, LabelsSitOnTheBottomStripAtEachScale)
{
    show (20.0, 80.0f);
    for (float scale : { 1.0f, 1.25f, 1.5f })
    {
        rulers.setScale (scale);
        const auto p = paintRulers (rulers);
        ASSERT_FALSE (p.labelBounds.empty());
        EXPECT_FLOAT_EQ (p.labelBounds[0].getHeight(), 15.0f * scale);
        // The offset from the bottom is rounded to whole pixels: 2, 3 and 3 for the three scales,
        // which puts the text at 58, 57 and 57.
        EXPECT_FLOAT_EQ (p.labelBounds[0].getY(), (float) (60 - (int) (2.0f * scale + 0.5f)));
    }
}

TEST_F (ThumbnailRulersTest, BaselinesFollowTheThumbnailsBands)
{
    struct Case
    {
        int channels;
        // With -1 each channel gets its own baseline; an index leaves one baseline over the full
        // height, as for a mono waveform.
        int selected;
        bool atBottom;
        std::vector<float> y;
    };
    // The ruler area is 105 high (125 - the bottom margin of 20).
    for (const auto& c : { Case { 2, -1, false, { 22.5f, 80.5f } }, Case { 2, -1, true, { 46.5f, 104.5f } },
                           Case { 4, 2, false, { 51.5f } }, Case { 4, 2, true, { 104.5f } }, Case { 1, -1, false, { 51.5f } } })
    {
        thumbnail.channel = c.selected;
        rulers.baselineAtBottom = c.atBottom;
        // Loads the case's channels after the selection is set; nothing is painted in between, so
        // the previous case's data never meets the new index.
        show (20.0, 10.0f, c.channels, 125);
        EXPECT_EQ (paintRulers (rulers).baselineY, c.y) << c.channels << " channels, channel " << c.selected;
    }
}

TEST_F (ThumbnailRulersTest, EveryOtherRevolutionGetsABandBelowTheWaveform)
{
    show (60.0, 10.0f);
    rulers.revolutionPeriod = 1.8;
    auto p = paintRulers (rulers);
    ASSERT_EQ (p.revolutionBands.size(), 17u); // i = 0, 2, .. 32 of int (60 / 1.8 + 0.5) = 33
    // A revolution is 1.8 s x 10 px = 18 px wide, so every other one starts 36 px further on. The
    // band fills the 13 rows down to the bottom edge at 60.
    EXPECT_EQ (p.revolutionBands[0], juce::Rectangle<float> (20.0f, 47.0f, 18.0f, 13.0f));
    EXPECT_EQ (p.revolutionBands[1], juce::Rectangle<float> (56.0f, 47.0f, 18.0f, 13.0f));

    // Scrolled 10 s on at 4x zoom (40 px/s): bands left of the component are skipped, and the loop stops
    // at the right edge.
    rulers.zoom = 4.0;
    rulers.viewStart = 10.0;
    p = paintRulers (rulers);
    ASSERT_FALSE (p.revolutionBands.empty());
    // At 72 px a revolution this is x = 52, while i = 4 would span -92 to -20.
    EXPECT_NEAR (p.revolutionBands[0].getX(), 20.0f - 400.0f + 6.0f * 72.0f, 1.0e-3f); // i = 6; i = 4 ends left of 0
    EXPECT_LE (p.revolutionBands.back().getX(), (float) rulers.getWidth());

    // Zoom and scroll still apply here, so 0.05 s would be a band of just 2 px.
    for (double period : { -1.0, 0.0, 0.05, std::numeric_limits<double>::quiet_NaN() })
    {
        rulers.revolutionPeriod = period;
        EXPECT_TRUE (paintRulers (rulers).revolutionBands.empty()) << period;
    }
}

TEST_F (ThumbnailRulersTest, NoDataOrNoRoomDrawsNothing)
{
    rulers.setSize (300, 60);
    EXPECT_EQ (paintRulers (rulers).operations, 0u);

    show (20.0, 10.0f);
    thumbnail.clearWaveform();
    EXPECT_EQ (paintRulers (rulers).operations, 0u);

    // Loads the waveform again after the clearing, so that the small size alone accounts for the
    // empty paint.
    show (20.0, 10.0f);
    rulers.setSize (10, 10); // narrower than the margin, lower than the bottom strip
    EXPECT_EQ (paintRulers (rulers).operations, 0u);

    show (20.0, 10.0f);
    rulers.zoom = 0.0; // reads as 1
    rulers.viewStart = std::numeric_limits<double>::quiet_NaN();
    rulers.timeOffset = std::numeric_limits<double>::infinity();
    const auto p = paintRulers (rulers);
    ASSERT_FALSE (p.tickX.empty());
    // The non-finite view start and time offset both act as 0: the first tick is at the margin and
    // reads zero.
    EXPECT_EQ (p.tickX[0], 20.5f);
    EXPECT_EQ (p.labels[0], "00:00");
}
}
