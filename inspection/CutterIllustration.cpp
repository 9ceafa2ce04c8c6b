/*
 * Draws a cutting head over lacquer and lets its stylus leave a mark there. setWidthAndExcursion
 * stores two measurements and asks for a repaint; paint turns them into the pixel shifts dw and
 * dx, moves arms, holder and tip by them, and adds an enlarged tip to the trace image. The trace
 * builds up from paint to paint until resized replaces the image or mouseDown clears it. Shapes
 * are built once in their own units, and the positions in paint are those of scale 1 multiplied by
 * scale.
 */
#include "inspection/CutterIllustration.h"
#include "ui/EmbeddedFonts.h"

#include <cmath>

namespace
{
/** A value sent by the page that is not a number must not move the stylus off to nowhere. */
double finiteOrZero (double v)
{
    return std::isfinite (v) ? v : 0.0;
}

juce::Path makeLeftArm()
{
    // A 7-wide bar along the 80 x 80 box's diagonal, square ends touching the box's edges, and the joint
    // where the arm pivots.
    juce::Path arm;
    // Half the bar's width, 3.5, measured along each axis: 2.475. The corners of the first end
    // then lie at (4.95, 0) and (0, 4.95), on the box's edges.
    const float inset = 3.5f / juce::MathConstants<float>::sqrt2;
    arm.addLineSegment ({ inset, inset, 80.0f - inset, 80.0f - inset }, 7.0f);
    arm.addEllipse (34.0f, 34.0f, 12.0f, 12.0f);
    return arm;
}

juce::Path makeLacquer()
{
    // The band with a 90-degree V groove under the stylus, as three quadrilaterals: left of the groove,
    // right of it, and the band below its bottom.
    constexpr float width = 377.0f, height = 32.6f;
    // Fitting enlarges the 377-wide band by 382 / 377, which takes 191.46 to 194, the stylus's x
    // in paint.
    constexpr float grooveCentre = 194.0f * 377.0f / 382.0f; // under the stylus once fitted to its target
    // Equal half width and depth give the 90-degree angle.
    constexpr float halfWidth = 7.0f, depth = 7.0f;
    juce::Path lacquer;
    lacquer.addQuadrilateral (0.0f, 0.0f, grooveCentre - halfWidth, 0.0f, grooveCentre, depth, 0.0f, depth);
    lacquer.addQuadrilateral (grooveCentre + halfWidth, 0.0f, width, 0.0f, width, depth, grooveCentre, depth);
    lacquer.addQuadrilateral (0.0f, depth, width, depth, width, height, 0.0f, height);
    return lacquer;
}

juce::Path makeCoil()
{
    // Seven windings seen from the side, overlapping like a wound coil, 34 x 104 with their stroke.
    constexpr int turns = 7;
    constexpr float stroke = 3.0f, turnHeight = 14.0f;
    // 87 / 6 = 14.5, so the last winding starts at 88.5 and its stroke ends at 88.5 + 14 + 1.5 =
    // 104.
    constexpr float pitch = (104.0f - stroke - turnHeight) / (float) (turns - 1);
    juce::Path windings;
    for (int i = 0; i < turns; ++i)
        windings.addEllipse (stroke / 2.0f, stroke / 2.0f + (float) i * pitch, 34.0f - stroke, turnHeight);
    juce::Path coil;
    // Turned into an outline, so that fillFitted can fill it like the other shapes and the line
    // thickness scales too.
    juce::PathStrokeType (stroke).createStrokedPath (coil, windings);
    return coil;
}

void fillFitted (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> target, juce::uint32 colour)
{
    // An empty path has no size from which to work out a scale.
    if (shape.isEmpty())
        return;
    g.setColour (juce::Colour (colour));
    // Proportions are kept: the 34 x 104 coil in a 31 x 104 target shrinks by 31 / 34 and is
    // centred in the height.
    g.fillPath (shape, shape.getTransformToScaleToFit (target, true, juce::Justification::centred));
}
}

const juce::Path& CutterIllustration::sideCapsuleShape()
{
    static const juce::Path shape = []
    {
        juce::Path p;
        p.addRoundedRectangle (0.0f, 0.0f, 12.8f, 45.9f, 6.4f);
        return p;
    }();
    return shape;
}

const juce::Path& CutterIllustration::leftArmShape()
{
    static const juce::Path shape = makeLeftArm();
    return shape;
}

const juce::Path& CutterIllustration::rightArmShape()
{
    static const juce::Path shape = []
    {
        auto p = makeLeftArm();
        // Mirroring puts the arm at -80..0; the shift brings it back to 0..80.
        p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (80.0f, 0.0f));
        return p;
    }();
    return shape;
}

const juce::Path& CutterIllustration::lacquerShape()
{
    static const juce::Path shape = makeLacquer();
    return shape;
}

const juce::Path& CutterIllustration::coilShape()
{
    static const juce::Path shape = makeCoil();
    return shape;
}

CutterIllustration::CutterIllustration() = default;
CutterIllustration::~CutterIllustration() = default;

void CutterIllustration::setWidthAndExcursion (double width, double newExcursion)
{
    width = finiteOrZero (width);
    newExcursion = finiteOrZero (newExcursion);
    if (width == grooveWidth && newExcursion == excursion)
        return;
    grooveWidth = width;
    excursion = newExcursion;
    repaint (getMovingArea());
}

juce::Rectangle<float> CutterIllustration::getTraceArea() const noexcept
{
    // Centred on the stylus at x = 194. Width and height are rounded as in resized, so the image
    // is drawn without rescaling; at scale 1 the area is 144, 187, 100 x 60.
    return { 194.0f * scale - (float) nearest (50.0f), (float) nearest (187.0f), (float) nearest (100.0f), (float) nearest (60.0f) };
}

juce::Rectangle<int> CutterIllustration::getMovingArea() const noexcept
{
    return { (int) (90.0f * scale), (int) (36.0f * scale), (int) (210.0f * scale), (int) (188.0f * scale) };
}

void CutterIllustration::resized()
{
    ScalableComp::resized();
    const int w = nearest (100.0f), h = nearest (60.0f);
    // The new image starts transparent. A size that rounds to 0 gives an invalid image, which
    // mouseDown and paint check for.
    trace = (w > 0 && h > 0) ? juce::Image (juce::Image::ARGB, w, h, true) : juce::Image();
}

void CutterIllustration::mouseDown (const juce::MouseEvent& e)
{
    if (e.position.y <= (float) getHeight() / 2.0f || ! trace.isValid())
        return;
    trace.clear (trace.getBounds());
    // The paint this causes stamps the tip again, so the trace restarts from the current position.
    repaint (getTraceArea().getSmallestIntegerContainer());
}

void CutterIllustration::paint (juce::Graphics& g)
{
    const float s = scale;
    const auto k = pixelsPerMetre * s;
    // Half the width, because a 90-degree tip lowered by dw opens a groove 2 x dw wide. At scale
    // 1, 50 um gives 7 px and dw = 3.5.
    const auto dw = (float) (k * grooveWidth / 2.0);
    const auto dx = (float) (k * excursion);
    auto at = [s] (float x, float y, float w, float h) { return juce::Rectangle<float> (x * s, y * s, w * s, h * s); };

    fillFitted (g, sideCapsuleShape(), at (19.0f, 159.0f, 13.0f, 46.0f), bodyColour);
    // Each arm slides along its own diagonal, and the mean of the two shifts is (dx, dw), the
    // stylus's own. With dx = 2.8 and dw = 3.5 the left arm moves by (6.3, 6.3) and the right by
    // (-0.7, 0.7).
    fillFitted (g, leftArmShape(), at (108.0f, 82.0f, 80.0f, 80.0f).translated (dx + dw, dx + dw), bodyColour);
    fillFitted (g, rightArmShape(), at (200.0f, 82.0f, 80.0f, 80.0f).translated (dx - dw, -dx + dw), bodyColour);
    fillFitted (g, lacquerShape(), at (0.0f, 185.5f, 382.0f, 38.0f), lacquerColour);
    fillFitted (g, coilShape(), at (126.0f, 26.0f, 31.0f, 104.0f), coilColour);
    fillFitted (g, coilShape(), at (231.0f, 26.0f, 31.0f, 104.0f), coilColour);

    g.setColour (juce::Colour (lacquerColour));
    g.drawRect (juce::Rectangle<int> (nearest (49.0f), nearest (23.0f), nearest (80.0f), nearest (28.0f)), nearest (4.0f));
    g.drawRect (juce::Rectangle<int> (nearest (260.0f), nearest (23.0f), nearest (80.0f), nearest (28.0f)), nearest (4.0f));

    g.setColour (juce::Colour (textColour));
    g.setFont (EmbeddedFonts::getBoldFont (15.5f * s));
    g.drawSingleLineText ("LACQUER", nearest (318.0f), nearest (205.0f));
    g.drawSingleLineText ("AMP. R", nearest (63.0f), nearest (41.0f));
    g.drawSingleLineText ("AMP. L", nearest (285.0f), nearest (41.0f));
    g.setFont (EmbeddedFonts::getBoldFont (18.0f * s));
    g.drawSingleLineText ("+", nearest (119.0f), nearest (35.0f), juce::Justification::horizontallyCentred);
    g.drawSingleLineText ("-", nearest (119.0f), nearest (48.0f), juce::Justification::horizontallyCentred);
    g.drawSingleLineText ("-", nearest (270.0f), nearest (35.0f), juce::Justification::horizontallyCentred);
    g.drawSingleLineText ("+", nearest (270.0f), nearest (48.0f), juce::Justification::horizontallyCentred);

    g.setColour (juce::Colour (holderColour));
    // Drawn after the arms, so it covers their lower ends.
    g.fillRoundedRectangle (173.0f * s + dx, 138.0f * s + dw, 42.0f * s, 28.0f * s, 16.0f * s);
    // Squares off the lower corners, leaving the holder round at the top only.
    g.fillRect (juce::Rectangle<float> (173.0f * s + dx, 153.0f * s + dw, 42.0f * s, 13.0f * s));

    juce::Path tip;
    // 42 wide and 21 high, which makes the point a right angle like the groove.
    tip.addTriangle (173.0f * s, 165.0f * s, 215.0f * s, 165.0f * s, 194.0f * s, 186.0f * s);
    const auto traceArea = getTraceArea();
    if (trace.isValid())
    {
        // The trace records what the tip has been shown cutting, so it is stamped where the tip is drawn.
        juce::Graphics stamp (trace);
        stamp.setColour (juce::Colour (traceColour));
        // Enlarging about the middle of the top edge widens the tip and lowers its point from 186
        // to 188.1. Subtracting the area's origin turns component coordinates into image ones.
        stamp.fillPath (tip, juce::AffineTransform::scale (1.1f, 1.1f, 194.0f * s, 165.0f * s)
                                 .translated (dx - traceArea.getX(), dw - traceArea.getY()));
        g.drawImage (trace, traceArea);
    }
    g.setColour (juce::Colour (tipColour));
    // Drawn last, over the fresh stamp, so that just the stamp's rim shows around the tip.
    g.fillPath (tip, juce::AffineTransform::translation (dx, dw));
}
