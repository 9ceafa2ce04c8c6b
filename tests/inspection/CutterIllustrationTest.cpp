/*
 * Checks where the cutter drawing puts its shapes, texts and trace, and which areas it asks to
 * repaint. Most tests paint the component into a recording graphics context and look the shapes up
 * by colour and by their place in the drawing order, so that order matters as much as the
 * geometry. Expected positions are given at scale 1 and multiplied by the scale, or written out in
 * pixels for one scale. The trace is an image that outlasts a single paint, so its tests count
 * pixels in it between paints, clicks and scale changes.
 */
#include "inspection/CutterIllustration.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/support/SyntheticMouse.h"

#include <cmath>
#include <limits>

namespace
{
using Recorder = testsupport::RecordingGraphicsContext;

/** The fills of one paint, in drawing order, with the colour they were drawn in. */
std::vector<std::pair<juce::Colour, juce::Rectangle<float>>> paintFills (CutterIllustration& cutter)
{
    Recorder recorder;
    {
        juce::Graphics g (recorder);
        cutter.paint (g);
    }
    // Colour and bounds are copied out because the recorder is local to this function.
    std::vector<std::pair<juce::Colour, juce::Rectangle<float>>> fills;
    for (const auto* op : recorder.fills())
        fills.emplace_back (op->fill.colour, op->bounds);
    return fills;
}

/** The n-th fill (0-based) in colour c. */
juce::Rectangle<float> fillOf (const std::vector<std::pair<juce::Colour, juce::Rectangle<float>>>& fills, juce::uint32 c, int n = 0)
{
    // The colour is compared first, so n only counts down on fills that match: with n = 1 the
    // first match is passed over and the second is returned. If there is no such fill, the test is
    // marked as failed but goes on with an empty rectangle.
    for (const auto& [colour, bounds] : fills)
        if (colour == juce::Colour (c) && n-- == 0)
            return bounds;
    ADD_FAILURE() << "no fill " << n << " in " << juce::Colour (c).toString();
    return {};
}

// Counts pixels with any alpha above 0, so faint antialiased edges count as much as solid ones.
int opaquePixels (const juce::Image& image)
{
    int count = 0;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += data.getPixelColour (x, y).getAlpha() > 0 ? 1 : 0;
    return count;
}

struct CutterIllustrationTest : testsupport::GuiTest
{
    CutterIllustration cutter;

    void SetUp() override { cutter.setSize (382, 216); }
};

struct MoveCase
{
    float scale;
    // Both in metres: 100e-6 is 100 um. A positive excursion moves the stylus to the right.
    double width, excursion;
    float right, down; // expected stylus movement in pixels
};

TEST_F (CutterIllustrationTest, TheStylusAndArmsFollowWidthAndExcursion)
{
    // 1 um is 0.14 px at scale 1; the stylus moves down by half the width and sideways by the excursion.
    for (const auto& c : { MoveCase { 1.0f, 100e-6, 0.0, 0.0f, 7.0f }, MoveCase { 1.0f, 0.0, 50e-6, 7.0f, 0.0f },
                           MoveCase { 1.0f, 0.0, -50e-6, -7.0f, 0.0f }, MoveCase { 1.5f, 100e-6, 50e-6, 10.5f, 10.5f } })
    {
        cutter.setScale (c.scale);
        // The rest position is painted anew for each scale, and every movement is measured as a
        // difference from it, so the layout's own offsets drop out.
        cutter.setWidthAndExcursion (0.0, 0.0);
        const auto rest = paintFills (cutter);
        cutter.setWidthAndExcursion (c.width, c.excursion);
        const auto moved = paintFills (cutter);

        const juce::Point<float> shift (c.right, c.down);
        const float dw = c.down, dx = c.right;
        auto expectMoved = [&] (juce::uint32 colour, int n, juce::Point<float> by, const char* what)
        {
            // The same index must mean the same shape in both paints, which holds as long as the
            // drawing order does not depend on width or excursion.
            const auto from = fillOf (rest, colour, n), to = fillOf (moved, colour, n);
            EXPECT_NEAR (to.getX() - from.getX(), by.x, 1.0e-3f) << what << " at " << c.scale;
            EXPECT_NEAR (to.getY() - from.getY(), by.y, 1.0e-3f) << what << " at " << c.scale;
        };
        expectMoved (CutterIllustration::tipColour, 0, shift, "tip");
        expectMoved (CutterIllustration::holderColour, 0, shift, "holder");
        // The arms slide along their 45-degree axes: inward and down with the width, along the crossed
        // diagonals with the excursion.
        expectMoved (CutterIllustration::bodyColour, 1, { dx + dw, dx + dw }, "left arm");
        // In the last case both parts are 10.5 px (50 um x 0.14 x 1.5), so the left arm moves by
        // 21 px right and down while the right arm's two parts cancel and it stays put.
        expectMoved (CutterIllustration::bodyColour, 2, { dx - dw, -dx + dw }, "right arm");
        // An empty point is a shift of zero: the capsule and the lacquer must not follow the
        // stylus.
        expectMoved (CutterIllustration::bodyColour, 0, {}, "side capsule");
        expectMoved (CutterIllustration::lacquerColour, 0, {}, "lacquer");
    }
}

TEST_F (CutterIllustrationTest, ShapesFillTheirTargetRectangles)
{
    struct Target
    {
        const char* name;
        juce::uint32 colour;
        int n;
        juce::Rectangle<float> area; // at scale 1
    };
    // The capsule and both arms share the body colour, so n tells them apart by the order in which
    // they are painted; the coils are told apart the same way.
    const Target targets[] = { { "side capsule", CutterIllustration::bodyColour, 0, { 19, 159, 13, 46 } },
                               { "left arm", CutterIllustration::bodyColour, 1, { 108, 82, 80, 80 } },
                               { "right arm", CutterIllustration::bodyColour, 2, { 200, 82, 80, 80 } },
                               { "lacquer", CutterIllustration::lacquerColour, 0, { 0, 185.5f, 382, 38 } },
                               { "left coil", CutterIllustration::coilColour, 0, { 126, 26, 31, 104 } },
                               { "right coil", CutterIllustration::coilColour, 1, { 231, 26, 31, 104 } } };
    for (float scale : { 1.0f, 1.25f })
    {
        cutter.setScale (scale);
        const auto fills = paintFills (cutter);
        for (const auto& t : targets)
        {
            // Proportions kept and centred: inside the target, filling it in one direction and centred in both.
            const auto target = t.area * scale;
            const auto drawn = fillOf (fills, t.colour, t.n);
            EXPECT_TRUE (target.expanded (0.05f).contains (drawn)) << t.name << " " << drawn.toString() << " at " << scale;
            EXPECT_TRUE (std::abs (drawn.getWidth() - target.getWidth()) < 0.1f || std::abs (drawn.getHeight() - target.getHeight()) < 0.1f)
                << t.name << " at " << scale;
            EXPECT_NEAR (drawn.getCentreX(), target.getCentreX(), 0.05f) << t.name;
            EXPECT_NEAR (drawn.getCentreY(), target.getCentreY(), 0.05f) << t.name;
        }
        // The V groove lies under the stylus tip.
        EXPECT_NEAR (fillOf (fills, CutterIllustration::tipColour).getCentreX(), 194.0f * scale, 0.01f);
    }
}

TEST_F (CutterIllustrationTest, TextsAndBoxesSitOnWholePixels)
{
    cutter.setScale (1.5f);
    Recorder recorder;
    {
        juce::Graphics g (recorder);
        cutter.paint (g);
    }
    // One run of glyphs per font: the three captions, then the four polarity marks. Blanks draw no glyph.
    const auto runs = recorder.glyphRuns();
    // Fatal on a mismatch, because the lines below index both runs.
    ASSERT_EQ (runs.size(), 2u);
    EXPECT_EQ (runs[0].text(), "LACQUERAMP.RAMP.L");
    EXPECT_EQ (runs[0].typefaceStyle, "Bold");
    EXPECT_FLOAT_EQ (runs[0].height, 15.5f * 1.5f);
    EXPECT_EQ (runs[0].positions[0], juce::Point<float> (477.0f, 308.0f)); // 318 and 205 x 1.5 = 307.5, to the nearest pixel
    // The seven letters of LACQUER are glyphs 0 to 6, so glyph 7 starts AMP.R and, five glyphs on,
    // glyph 12 starts AMP.L. The R caption is the one on the left.
    EXPECT_EQ (runs[0].positions[7], juce::Point<float> (95.0f, 62.0f));
    EXPECT_EQ (runs[0].positions[12], juce::Point<float> (428.0f, 62.0f));
    EXPECT_EQ (runs[1].text(), "+--+");
    EXPECT_FLOAT_EQ (runs[1].height, 18.0f * 1.5f);
    EXPECT_EQ (runs[1].positions[0].y, 53.0f);
    EXPECT_EQ (runs[1].positions[1].y, 72.0f);

    // Each amplifier box is a 6-px outline (4 x 1.5) inside its rectangle.
    juce::Rectangle<float> leftBox;
    // The lacquer colour is also used for the other box and for the lacquer itself, which starts
    // at about 185.5 x 1.5 = 278 px. The limits on x and y leave only the pieces of the left box,
    // and their union is its outer edge.
    for (const auto* op : recorder.fills())
        if (op->fill.colour == juce::Colour (CutterIllustration::lacquerColour) && op->bounds.getX() < 300.0f && op->bounds.getY() < 100.0f)
            leftBox = leftBox.isEmpty() ? op->bounds : leftBox.getUnion (op->bounds);
    EXPECT_EQ (leftBox, juce::Rectangle<float> (74.0f, 35.0f, 120.0f, 42.0f));
}

TEST_F (CutterIllustrationTest, TheTraceKeepsTheCutUntilALowerClickOrALayout)
{
    ASSERT_TRUE (cutter.getTrace().isValid());
    EXPECT_EQ (cutter.getTrace().getBounds(), juce::Rectangle<int> (0, 0, 100, 60));
    // The area is centred on the stylus: 194 - 100 / 2 = 144.
    EXPECT_EQ (cutter.getTraceArea(), juce::Rectangle<float> (144.0f, 187.0f, 100.0f, 60.0f));

    cutter.setWidthAndExcursion (100e-6, 20e-6);
    // Called for its side effect: painting is what draws the cut into the trace image. The same
    // call further down restores the same pixel count after a click has cleared it.
    paintFills (cutter);
    const int cut = opaquePixels (cutter.getTrace());
    EXPECT_GT (cut, 50);

    testsupport::SyntheticMouse mouse;
    // The component is 216 px high, so the halves meet at y = 108: a click at 100 is above that
    // line and one at 109 below it.
    cutter.mouseDown (mouse.event (cutter, { 50.0f, 100.0f })); // upper half: kept
    EXPECT_EQ (opaquePixels (cutter.getTrace()), cut);
    cutter.mouseDown (mouse.event (cutter, { 50.0f, 109.0f })); // lower half: cleared
    EXPECT_EQ (opaquePixels (cutter.getTrace()), 0);

    paintFills (cutter);
    EXPECT_EQ (opaquePixels (cutter.getTrace()), cut);
    cutter.setScale (1.25f); // a new layout starts a new trace
    EXPECT_EQ (cutter.getTrace().getBounds(), juce::Rectangle<int> (0, 0, 125, 75));
    EXPECT_EQ (opaquePixels (cutter.getTrace()), 0);
    // The stylus is now at 194 x 1.25 = 242.5, and the offset of 63 is half the trace's width,
    // 62.5, taken up to a whole pixel. The top is 187 x 1.25 = 233.75, to the nearest pixel 234.
    EXPECT_EQ (cutter.getTraceArea(), juce::Rectangle<float> (242.5f - 63.0f, 234.0f, 125.0f, 75.0f));
}

TEST_F (CutterIllustrationTest, OnlyAChangeRepaintsAndOnlyTheMovingArea)
{
    // JUCE ignores repaint requests from a component that is not visible, so without this nothing
    // would be recorded.
    cutter.setVisible (true);
    auto& repaints = testsupport::RepaintRecorder::attach (cutter);
    repaints.clear();
    const auto bounds = cutter.getLocalBounds(); // both areas reach below the component's 216 px

    cutter.setWidthAndExcursion (60e-6, 10e-6);
    // The moving area ends at 36 + 188 = 224, so clipping to the component takes 8 px off its
    // height and leaves 180.
    EXPECT_EQ (repaints.areas, std::vector<juce::Rectangle<int>> { juce::Rectangle<int> (90, 36, 210, 188).getIntersection (bounds) });
    repaints.clear();
    cutter.setWidthAndExcursion (60e-6, 10e-6);
    EXPECT_TRUE (repaints.nothing());

    // Not a number reads as 0, and repeats of it are no change.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    cutter.setWidthAndExcursion (nan, nan);
    EXPECT_EQ (cutter.getGrooveWidth(), 0.0);
    EXPECT_EQ (cutter.getExcursion(), 0.0);
    // Going from 60 um to 0 was a real change, so whatever it requested is dropped before the
    // repeat is tested.
    repaints.clear();
    // NaN is unequal even to itself, so the comparison has to use the values after they were
    // replaced by 0; comparing the raw arguments would make every such call a change.
    cutter.setWidthAndExcursion (nan, 0.0);
    EXPECT_TRUE (repaints.nothing());

    testsupport::SyntheticMouse mouse;
    cutter.mouseDown (mouse.event (cutter, { 50.0f, 200.0f }));
    // A click in the lower half requests the trace's area alone, not the moving parts. It would
    // end at 187 + 60 = 247, so 29 px of its height remain inside the component.
    EXPECT_EQ (repaints.areas, std::vector<juce::Rectangle<int>> { juce::Rectangle<int> (144, 187, 100, 60).getIntersection (bounds) });
    testsupport::RepaintRecorder::detach (cutter);
}
}
