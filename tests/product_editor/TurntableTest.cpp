/*
 * Checks a turntable drawing at one fixed size by painting its disc into a recording graphics
 * context and searching the recorded operations, and by listing the areas that setters mark for
 * repaint. The fixture sizes and shows the turntable before attaching the repaint recorder, and
 * its helpers pick images, ellipses and plain colours out of the last recorded paint. Expected
 * shapes are built from the disc's own circle bounds at a given diameter and vertical shift, so
 * the tests follow the disc's current size. A test that checks a repaint clears the recorded areas
 * first, then calls a setter and compares the exact list.
 */
#include "product_editor/Turntable.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "tests/support/RepaintRecorder.h"
#include "ui/EmbeddedArtwork.h"
#include "ui/Palette.h"

using testsupport::RecordingGraphicsContext;
using testsupport::RepaintRecorder;
using Kind = RecordingGraphicsContext::Kind;
using Op = RecordingGraphicsContext::Operation;

namespace
{
    // Diameters in millimetres. Above zero, progress p puts the cut at outer - (outer - inner) *
    // p, as cutting runs inwards: the span is 172.35, so 0.5 gives 206.825.
    constexpr float inner = 120.65f, outer = 293.0f; // the default cut range

    ::testing::AssertionResult sameArea (juce::Rectangle<float> a, juce::Rectangle<float> b)
    {
        // Each edge and size may differ by less than this, which absorbs float rounding. A NaN
        // fails the comparisons, so it counts as different.
        const float t = 1.0e-3f;
        if (std::abs (a.getX() - b.getX()) < t && std::abs (a.getY() - b.getY()) < t && std::abs (a.getWidth() - b.getWidth()) < t
            && std::abs (a.getHeight() - b.getHeight()) < t)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << a.toString() << " is not " << b.toString();
    }

    /** A turntable of the lathe page's size at scale 1.0, visible, with a repaint recorder. */
    struct TurntableTest : testsupport::GuiTest
    {
        TurntableTest()
        {
            turntable.setSize (449, 101);
            turntable.setVisible (true);
            // Attached last, after the size and visibility are set. Tests still clear it before
            // the call whose repaints they check.
            repaints = &RepaintRecorder::attach (turntable);
        }

        TurntableDisc& disc() { return turntable.getDisc(); }
        // Read anew at each use because it follows the component's height: 13.13 at a height of
        // 101. Tests subtract it from the small shift of the part they look for.
        float off() { return disc().getVerticalOffset(); }

        /** The disc's paint, recorded. */
        const RecordingGraphicsContext& paintDisc()
        {
            // Without this, operations of an earlier paint would still be found, and the exact
            // counts in the tests would be wrong.
            recorder.clear();
            juce::Graphics g (recorder);
            disc().paint (g);
            return recorder;
        }

        // juce::Image compares by shared pixel data, not by content, so a match needs getImage to
        // give the disc and the test the same image.
        std::vector<const Op*> imagesOf (const char* texture) const
        {
            const auto image = EmbeddedArtwork::getImage (texture);
            std::vector<const Op*> found;
            for (auto* op : recorder.operationsOfKind (Kind::drawImage))
                if (op->image == image)
                    found.push_back (op);
            return found;
        }

        /** Fills whose shape is exactly the ellipse r. */
        std::vector<const Op*> ellipseFills (juce::Rectangle<float> r) const
        {
            std::vector<const Op*> found;
            // Fills that are not a single ellipse carry none, so this is tested before it is
            // dereferenced.
            for (auto* op : recorder.fills())
                if (op->ellipse && sameArea (*op->ellipse, r))
                    found.push_back (op);
            return found;
        }

        std::vector<const Op*> fillsIn (juce::Colour c) const
        {
            std::vector<const Op*> found;
            // A gradient fill is skipped whatever its colour member holds. The alpha must match
            // too, so a translucent version of a colour is not found.
            for (auto* op : recorder.fills())
                if (! op->fill.isGradient && op->fill.colour == c)
                    found.push_back (op);
            return found;
        }

        /** The repaint box of a progress change whose larger cut position is d. */
        juce::Rectangle<int> progressBox (float d)
        {
            // Each edge is rounded by itself and the box then grows by one pixel on every side.
            // For 293 mm at width 449 the circle runs from 11.21 to 437.79, which rounds to 11 and
            // 438, so the box starts at x = 10 and is 429 wide.
            const auto r = disc().getRadiusBounds (d, -4.0f - off());
            const auto s = juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (r.getX()), juce::roundToInt (r.getY()),
                                                                     juce::roundToInt (r.getRight()), juce::roundToInt (r.getBottom()));
            return { s.getX() - 1, s.getY() - 1, s.getWidth() + 2, s.getHeight() + 2 };
        }

        Turntable turntable;
        RepaintRecorder* repaints = nullptr;
        RecordingGraphicsContext recorder;
    };
}

TEST_F (TurntableTest, LaysTheDiscOutFromItsSizeAndLetsClicksThrough)
{
    // The two fractions add up to 1: the area starts at 16.16, is 84.84 high and ends at the
    // bottom edge.
    EXPECT_EQ (disc().getDiscArea(), juce::Rectangle<float> (0.0f, 0.16f * 101.0f, 449.0f, 0.84f * 101.0f));
    EXPECT_FLOAT_EQ (off(), 0.13f * 101.0f);
    // A 12-inch disc's cut range: the circle of 293 mm is 293 / 308.4 of the disc area, about its centre.
    const auto r = disc().getRadiusBounds (outer, -4.0f);
    EXPECT_NEAR (r.getWidth(), 449.0f * outer / 308.4f, 1.0e-3f);
    EXPECT_NEAR (r.getCentreX(), 224.5f, 1.0e-3f);
    EXPECT_NEAR (r.getCentreY(), disc().getDiscArea().getCentreY() - 4.0f, 1.0e-3f);

    juce::Component editor;
    editor.setSize (600, 200);
    // getComponentAt finds nothing in a hidden component, so the parent has to be visible for the
    // check below to mean anything.
    editor.setVisible (true);
    editor.addAndMakeVisible (turntable);
    turntable.setTopLeftPosition (10, 10);
    EXPECT_EQ (editor.getComponentAt (200, 60), &editor) << "the turntable and its children take no clicks";
}

TEST_F (TurntableTest, SmallProgressChangesRepaintNothingExceptFromExactlyZero)
{
    repaints->clear();
    // The return value and the repaint are separate: 0.004 is too small to be reported, yet it is
    // stored and repainted, because zero puts the cut position at 120.65 and 0.004 puts it at
    // 292.31.
    EXPECT_FALSE (turntable.setCutProgress (0.004f)) << "not a change above 0.005";
    EXPECT_EQ (repaints->areas, (std::vector<juce::Rectangle<int>> { progressBox (outer - (outer - inner) * 0.004f) }))
        << "from exactly 0 the cut position jumps from the inner end to the outer end";
    EXPECT_FLOAT_EQ (disc().getCutProgress(), 0.004f);

    repaints->clear();
    // The step from 0.004 is again only 0.004, but no longer starts at zero, so the value is
    // dropped. Later changes are measured from the last value taken, not the last one passed.
    EXPECT_FALSE (turntable.setCutProgress (0.008f));
    EXPECT_TRUE (repaints->nothing());
    EXPECT_FLOAT_EQ (disc().getCutProgress(), 0.004f);

    EXPECT_TRUE (turntable.setCutProgress (0.5f));
    EXPECT_EQ (repaints->areas, (std::vector<juce::Rectangle<int>> { progressBox (outer - (outer - inner) * 0.004f) }))
        << "the larger of the old and the new circle";
    EXPECT_FLOAT_EQ (disc().getCutPosition(), outer - (outer - inner) * 0.5f);

    repaints->clear();
    // The position moves from 206.825 to 120.65, so there is still something to repaint although
    // the progress itself is kept as 1.2.
    EXPECT_TRUE (turntable.setCutProgress (1.2f));
    EXPECT_FLOAT_EQ (disc().getCutPosition(), inner) << "clamped to the range";
    EXPECT_EQ (repaints->areas.size(), 1u);

    repaints->clear();
    // Both values clamp to the inner end, so the picture would not change.
    EXPECT_TRUE (turntable.setCutProgress (1.6f)) << "the change is still reported";
    EXPECT_TRUE (repaints->nothing());
    EXPECT_FLOAT_EQ (disc().getCutProgress(), 1.2f) << "a second over-full value is not taken";
}

TEST_F (TurntableTest, AProgressChangeRepaintsABandThatAppearsOrDisappearsWhole)
{
    // The first array holds the outer diameters and the second the inner ones, paired by index:
    // this is one band from 250 to 280.
    turntable.setMarkerPositions ({ 280.0f }, { 250.0f });
    turntable.setCutProgress (0.3f); // cut position 241.3: the band lies in the cut area and is drawn
    repaints->clear();
    // The band's outer edge is larger than both cut positions. A box for 258.5 alone would leave
    // the rim of the vanished band on the screen.
    turntable.setCutProgress (0.2f); // 258.5: the band's inner edge is now uncut, so it is not drawn
    EXPECT_EQ (repaints->areas, (std::vector<juce::Rectangle<int>> { progressBox (280.0f) }));
}

TEST_F (TurntableTest, ProgressZeroDrawsTheWholeRangeGroovedAndASmallProgressAlmostAllUncut)
{
    const auto brightInto = [this] (float progress)
    {
        turntable.setCutProgress (progress);
        paintDisc();
        const auto bright = imagesOf ("discConicalGradientBright_png");
        EXPECT_EQ (bright.size(), 2u) << "the uncut lacquer and the label's sheen";
        // EXPECT_EQ does not end the test, so an empty result must be caught before front() is
        // called. The first match is taken as the uncut lacquer, the second as the sheen.
        return bright.empty() ? juce::Rectangle<float>() : bright.front()->bounds;
    };

    const auto none = brightInto (0.0f);
    EXPECT_EQ (imagesOf ("discWritten_png").size(), 1u);
    EXPECT_EQ (imagesOf ("discConicalGradient_png").size(), 1u);
    // The lacquer is drawn with a shift of -3.7, while the repaint box uses -4.0, so the two must
    // not be mixed up.
    EXPECT_TRUE (sameArea (none, disc().getRadiusBounds (inner, -3.7f - off()))) << "uncut only inside the range";

    const auto almostAll = brightInto (0.01f);
    EXPECT_TRUE (sameArea (almostAll, disc().getRadiusBounds (outer - (outer - inner) * 0.01f, -3.7f - off())));
    // The circle is 291.28 mm wide, 0.994 of the full 293.
    EXPECT_GT (almostAll.getWidth(), 0.99f * disc().getRadiusBounds (outer, 0.0f).getWidth());
}

TEST_F (TurntableTest, AnOverFullDiscTurnsTheLabelRingPink)
{
    const auto label = disc().getRadiusBounds (100.0f, -4.0f - off());
    const auto ringColour = [&]
    {
        paintDisc();
        const auto fills = ellipseFills (label);
        // The default colour is transparent black, which equals none of the expected ring colours,
        // so a missing ring fails the comparison instead of reading an empty list.
        return fills.empty() ? juce::Colour() : fills.front()->fill.colour;
    };

    EXPECT_EQ (ringColour(), juce::Colour (0xff444444));
    turntable.setCutProgress (1.0f);
    EXPECT_EQ (ringColour(), juce::Colour (0xff444444)) << "exactly full is not over-full";
    // The step of 0.01 is above the 0.005 threshold and so is taken. The cut position stays at the
    // inner end, so the ring must depend on the progress itself.
    turntable.setCutProgress (1.01f);
    EXPECT_EQ (ringColour(), Palette::pink);
    EXPECT_EQ (ellipseFills (disc().getRadiusBounds (92.0f, -4.0f - off())).front()->fill.colour, juce::Colour (0xffaaaaaa));
}

TEST_F (TurntableTest, SmallDiscsGetTheSmallLabel)
{
    struct Case
    {
        float ratio, label;
    };
    // The first two ratios equal 7/12 and 10/12. Only the first gets the 90 mm label; its inner
    // circle is 8 mm smaller, and the mark area is 72 mm across instead of 80.
    for (auto c : { Case { 0.5833333f, 90.0f }, Case { 0.8333333f, 100.0f }, Case { 1.0f, 100.0f } })
    {
        SCOPED_TRACE (c.ratio);
        turntable.setDiscSizeRatio (c.ratio);
        paintDisc();
        EXPECT_EQ (ellipseFills (disc().getRadiusBounds (c.label, -4.0f - off())).size(), 1u);
        EXPECT_EQ (ellipseFills (disc().getRadiusBounds (c.label - 8.0f, -4.0f - off())).size(), 1u);
        EXPECT_EQ (disc().getLabelMarkArea(), disc().getRadiusBounds (0.8f * c.label, -4.5f - off()));
    }
}

TEST_F (TurntableTest, APinOutsideTheCutRangeMarksTheRangesEndWhileTheBandTestUsesTheRawDiameter)
{
    turntable.setMarkerPositions ({ 305.0f, 200.0f }, { 295.0f, 190.0f });
    // The value is a diameter in spite of the setter's name: getPinDiameter gives it back
    // unchanged below.
    turntable.setPinRadius (300.0f);
    const auto end = disc().getRadiusBounds (outer, -4.5f - off());
    EXPECT_EQ (disc().getPinMark(), juce::Point<float> (end.getRight(), end.getCentreY()));
    EXPECT_EQ (disc().getHighlightedBand(), 0) << "300 mm lies in the first band, 293 would not";

    turntable.setPinRadius (40.0f);
    const auto start = disc().getRadiusBounds (inner, -4.5f - off());
    // 40 lies below the range, so the mark sits on the 120.65 circle, at its rightmost point.
    EXPECT_EQ (disc().getPinMark(), juce::Point<float> (start.getRight(), start.getCentreY()));
    EXPECT_EQ (disc().getHighlightedBand(), -1);
    EXPECT_FLOAT_EQ (disc().getPinDiameter(), 40.0f) << "stored unclamped";
}

TEST_F (TurntableTest, PinMovesRepaintTheTwoMarkAreasUnlessTheHighlightedBandChanges)
{
    turntable.setMarkerPositions ({ 280.0f, 250.0f }, { 270.0f, 240.0f });
    turntable.setPinRadius (200.0f);
    const auto markArea = [this] (float d)
    {
        const auto r = disc().getRadiusBounds (d, -4.5f - off());
        // At scale 1.0 the area reaches 5 pixels to each side of the mark and 18 above and below
        // it.
        const juce::Rectangle<float> a (r.getRight() - 5.0f, r.getCentreY() - 18.0f, 10.0f, 36.0f);
        return juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (a.getX()), juce::roundToInt (a.getY()),
                                                         juce::roundToInt (a.getRight()), juce::roundToInt (a.getBottom()));
    };

    repaints->clear();
    // Neither 200 nor 210 lies in a band, so the highlight stays at -1 and only the old and the
    // new mark are repainted, in that order.
    turntable.setPinRadius (210.0f);
    EXPECT_EQ (repaints->areas, (std::vector<juce::Rectangle<int>> { markArea (200.0f), markArea (210.0f) }));

    repaints->clear();
    turntable.setPinRadius (210.0f);
    EXPECT_TRUE (repaints->nothing());

    // 245 lies in the second band, 240 to 250. A new highlight changes a whole ring, so the two
    // mark areas would not cover it.
    turntable.setPinRadius (245.0f);
    EXPECT_EQ (disc().getHighlightedBand(), 1);
    EXPECT_EQ (repaints->areas, (std::vector<juce::Rectangle<int>> { turntable.getLocalBounds() }));

    // The same arrays change nothing; new ones reset the highlight and repaint the disc.
    repaints->clear();
    turntable.setMarkerPositions ({ 280.0f, 250.0f }, { 270.0f, 240.0f });
    EXPECT_TRUE (repaints->nothing());
    EXPECT_EQ (disc().getHighlightedBand(), 1);
    turntable.setMarkerPositions ({ 280.0f, 250.0f }, { 270.0f, 241.0f });
    // The pin at 245 still lies between 241 and 250, but setting the bands does not look for it
    // again.
    EXPECT_EQ (disc().getHighlightedBand(), -1);
    EXPECT_EQ (repaints->areas, (std::vector<juce::Rectangle<int>> { turntable.getLocalBounds() }));
}

TEST_F (TurntableTest, RotationRepaintsOnlyTheLabelMark)
{
    repaints->clear();
    turntable.setRotationAngle (-90.0f);
    const auto a = disc().getLabelMarkArea();
    // The edges are rounded as in the progress box, but without the extra pixel around them.
    EXPECT_EQ (repaints->areas, (std::vector<juce::Rectangle<int>> { juce::Rectangle<int>::leftTopRightBottom (
                                    juce::roundToInt (a.getX()), juce::roundToInt (a.getY()), juce::roundToInt (a.getRight()),
                                    juce::roundToInt (a.getBottom())) }));
    repaints->clear();
    turntable.setRotationAngle (-90.0f);
    EXPECT_TRUE (repaints->nothing());
}

TEST_F (TurntableTest, BandsInTheCutAreaAreShadedAndTheOneUnderThePinGlows)
{
    turntable.setCutProgress (0.5f);
    const float g = disc().getCutPosition(); // 206.8
    // The second band holds the pin at 255, so it is missing from the shaded path and drawn as the
    // glow instead. The inner array is one entry shorter on purpose, to leave the fifth band
    // without a partner.
    turntable.setMarkerPositions ({ 290.0f, 260.0f, 215.0f, 0.0f, 250.0f }, { 280.0f, 250.0f, 200.0f, 0.0f });
    turntable.setPinRadius (255.0f);
    paintDisc();

    const juce::Colour shade (0xaa202020);
    const auto shaded = fillsIn (shade);
    ASSERT_EQ (shaded.size(), 1u);
    juce::Path expected;
    expected.addEllipse (disc().getRadiusBounds (g, -3.7f - off()));
    // The last argument is the hole's size as a proportion of the outer ellipse, so inner over
    // outer diameter turns the full pie into a ring.
    expected.addPieSegment (disc().getRadiusBounds (290.0f, -3.7f - off()), 0.0f, juce::MathConstants<float>::twoPi, 280.0f / 290.0f);
    EXPECT_TRUE (RecordingGraphicsContext::samePath (shaded.front()->path, expected))
        << "the uncut lacquer and the first band only: the third reaches into the uncut area, the fourth has no "
           "width (a model without slots), the fifth no inner edge";

    juce::Path glow;
    glow.addPieSegment (disc().getRadiusBounds (260.0f, -3.7f - off()), 0.0f, juce::MathConstants<float>::twoPi, 250.0f / 260.0f);
    std::vector<const Op*> peach;
    // Alpha is set to opaque before comparing because the glow's layers differ in it. The width
    // test leaves out small peach shapes.
    for (auto* op : recorder.fills())
        if (! op->fill.isGradient && op->fill.colour.withAlpha ((juce::uint8) 0xff) == Palette::peach && op->path.getBounds().getWidth() > 100.0f)
            peach.push_back (op);
    ASSERT_EQ (peach.size(), 4u);
    const juce::uint8 alphas[] = { 0x66, 0x33, 0x33, 0x1a };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (peach[(size_t) i]->fill.colour.getAlpha(), alphas[i]);
        // applyTransform changes the path in place, so each layer starts from a fresh copy. With y
        // growing downwards, a negative shift moves it up.
        auto moved = glow;
        moved.applyTransform (juce::AffineTransform::translation (0.0f, (float) -i));
        EXPECT_TRUE (RecordingGraphicsContext::samePath (peach[(size_t) i]->path, moved)) << "moved up by " << i;
    }
}

TEST_F (TurntableTest, WithoutBandsTheUncutLacquerIsNotDarkened)
{
    turntable.setCutProgress (0.5f);
    paintDisc();
    EXPECT_TRUE (fillsIn (juce::Colour (0xaa202020)).empty());

    // A band of zero width draws nothing itself, so the single dark fill found is the uncut
    // area's.
    turntable.setMarkerPositions ({ 0.0f }, { 0.0f });
    paintDisc();
    EXPECT_EQ (fillsIn (juce::Colour (0xaa202020)).size(), 1u) << "any entry darkens the uncut area, even one not drawn";
}

TEST_F (TurntableTest, PinDownIsPeachAndUpIsPink)
{
    turntable.setPinRadius (250.0f);
    const auto pinColour = [this]
    {
        paintDisc();
        const auto fills = recorder.fills();
        // The drop and then its reflection, the last two fills.
        EXPECT_TRUE (fills.back()->fill.isGradient);
        return fills[fills.size() - 2]->fill.colour;
    };

    EXPECT_EQ (pinColour(), Palette::pink);
    repaints->clear();
    // The pin is drawn in two states only: 0.3 already counts as down, so going on to 1.0 changes
    // nothing on the disc.
    turntable.setPinDown (0.3f);
    EXPECT_EQ (repaints->areas, (std::vector<juce::Rectangle<int>> { turntable.getLocalBounds() }));
    EXPECT_EQ (pinColour(), Palette::peach);
    repaints->clear();
    turntable.setPinDown (1.0f);
    EXPECT_TRUE (repaints->nothing());
    turntable.setPinDown (0.0f);
    EXPECT_EQ (pinColour(), Palette::pink);
}

TEST_F (TurntableTest, ThePinMarkIsSizedByTheScaleAndPlacedAgainByIt)
{
    turntable.setPinRadius (250.0f);
    turntable.setScale (1.5f);
    // The lathe page's 449 by 101 times 1.5, rounded up to whole pixels.
    turntable.setSize (674, 152);
    EXPECT_EQ (disc().getScale(), 1.5f);
    const auto before = disc().getPinMark();
    // Going through 1.25 makes the next call a real change, and it ends at the scale at which the
    // earlier mark was read, so only the new size can explain the difference.
    turntable.setScale (1.25f);
    turntable.setScale (1.5f);
    const auto r = disc().getRadiusBounds (250.0f, -4.5f - off());
    EXPECT_NE (disc().getPinMark(), before) << "a resize alone leaves the mark; a scale change places it";
    EXPECT_EQ (disc().getPinMark(), juce::Point<float> (r.getRight(), r.getCentreY()));

    paintDisc();
    const auto fills = recorder.fills();
    const auto drop = fills[fills.size() - 2]->bounds;
    // At scale 1.5 these are 6 and 15 units.
    EXPECT_NEAR (drop.getWidth(), 9.0f, 1.0e-3f);
    EXPECT_NEAR (drop.getHeight(), 22.5f, 1.0e-3f);
    const auto& reflection = fills.back()->fill.gradient;
    EXPECT_FLOAT_EQ (reflection.point2.y - reflection.point1.y, 21.0f) << "14 x 1.5 to the nearest pixel";
}

TEST_F (TurntableTest, TheTexturesAreEmbeddedAtTheirSizes)
{
    struct Case
    {
        const char* name;
        int w, h;
    };
    for (auto c : { Case { "discConicalGradient_png", 255, 118 }, Case { "discWritten_png", 510, 236 },
                    Case { "discConicalGradientBright_png", 510, 236 }, Case { "lathe_png", 510, 236 } })
    {
        SCOPED_TRACE (c.name);
        const auto image = EmbeddedArtwork::getImage (c.name);
        // An assertion that ends the test, because the size checks below have no meaning for a
        // missing image. The trace names the texture.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.w);
        EXPECT_EQ (image.getHeight(), c.h);
        EXPECT_TRUE (image.hasAlphaChannel());
    }
}

TEST_F (TurntableTest, AHiddenTurntableDrawsNothing)
{
    // paintDisc calls paint directly, without a parent's paint pass that would skip a hidden
    // child, so the disc has to check its own visibility.
    disc().setVisible (false);
    EXPECT_TRUE (paintDisc().operations().empty());
}
