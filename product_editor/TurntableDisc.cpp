/*
 * Draws the disc as layers of flattened circles and limits repaints to what a change can affect.
 * The layout derives discArea and verticalOffset from the component's size, and getRadiusBounds
 * turns a diameter into pixels from there. The setters store values that paint reads; both the cut
 * position and the pin mark are held inside the cut range. bandAt decides which bands count, for
 * the highlight search, the repaint area and the painting alike. Only setPinRadius computes the
 * mark's position, which is why setScale calls it with force after applying the scale.
 */
#include "product_editor/TurntableDisc.h"

#include "product_editor/TurntableGeometry.h"
#include "ui/EmbeddedArtwork.h"
#include "ui/Palette.h"

#include <cmath>

using turntablegeometry::area;
using turntablegeometry::snapped;

namespace
{
    // Offsets of the disc drawing, in plain pixels (the drawing follows the component's size, not the scale).
    constexpr float shadowLift = 2.0f, rimLift = 3.0f, faceLift = 2.2f;
    // Lifts are subtracted from y, so a larger one draws higher up: grooves at 3.7, label at 4,
    // star and pin mark at 4.5.
    constexpr float circleLift = 3.7f, labelLift = 4.0f, markLift = 4.5f;
    constexpr float texturedOpacity = 0.8f, labelSheenOpacity = 0.1f;

    constexpr juce::uint32 shadowLight = 0xff606060, shadowDark = 0xff222222, faceColour = 0xff232325;

    // The highlighted band glows in peach: four fills, each but the first moved up one more pixel.
    constexpr float highlightAlphas[] = { 0.4f, 0.2f, 0.2f, 0.1f };

    bool finite (float v) noexcept { return std::isfinite (v); }

    void drawStretched (juce::Graphics& g, const char* texture, juce::Rectangle<float> target)
    {
        const auto image = EmbeddedArtwork::getImage (texture);
        if (image.isValid() && ! target.isEmpty())
            g.drawImage (image, target, juce::RectanglePlacement::stretchToFit);
    }

    juce::Path ellipsePath (juce::Rectangle<float> r)
    {
        juce::Path p;
        p.addEllipse (r);
        return p;
    }
}

TurntableDisc::TurntableDisc()
{
    setInterceptsMouseClicks (false, false);
}

float TurntableDisc::getLabelDiameter() const noexcept
{
    // A 7-inch disc (ratio 0.5833) gets 90, a 10-inch one (0.8333) gets 100.
    return discSizeRatio < smallLabelBelowRatio ? labelDiameterSmall : labelDiameterLarge;
}

juce::Rectangle<float> TurntableDisc::getRadiusBounds (float diameter, float yShift) const
{
    // A diameter of 154.2 gives 0.5, so a discArea 800 wide yields a circle 400 wide about the
    // same centre. Negative diameters end as an empty rectangle there.
    const float k = diameter / fullScaleDiameter;
    const float w = juce::jmax (0.0f, discArea.getWidth() * k), h = juce::jmax (0.0f, discArea.getHeight() * k);
    const auto centre = discArea.getCentre();
    return { centre.x - w * 0.5f, centre.y - h * 0.5f + yShift, w, h };
}

float TurntableDisc::clampToCutRange (float diameter) const noexcept
{
    // jlimit needs its lower bound first; sorting the two ends lets the range be given in either
    // order.
    return juce::jlimit (juce::jmin (cutInnerDiameter, cutOuterDiameter), juce::jmax (cutInnerDiameter, cutOuterDiameter), diameter);
}

float TurntableDisc::cutPositionAt (float progress) const noexcept
{
    if (progress <= 0.0f)
        return cutInnerDiameter;
    // With the range 120.65 to 293, progress 0.5 gives 293 - 172.35 x 0.5 = 206.825, and 1.2 is
    // held at 120.65.
    return clampToCutRange (cutOuterDiameter - (cutOuterDiameter - cutInnerDiameter) * progress);
}

bool TurntableDisc::bandAt (size_t index, float& outer, float& inner) const noexcept
{
    // Both outputs are written even when the result is false, so callers must test the result
    // before using them.
    outer = bandOuterDiameters[index];
    inner = index < bandInnerDiameters.size() ? bandInnerDiameters[index] : 0.0f;
    // A model without slots gives outer diameters of 0: the ring's inner / outer proportion would divide by 0.
    return finite (outer) && finite (inner) && inner >= 0.0f && inner < outer;
}

// Finds the first band that the cut has wholly passed and that holds the pin, edges included. With
// the cut at 150 and the pin at 195, a band from 200 to 190 matches. It compares the unclamped pin
// diameter.
int TurntableDisc::findHighlightedBand() const noexcept
{
    for (size_t i = 0; i < bandOuterDiameters.size(); ++i)
    {
        float outer = 0, inner = 0;
        if (bandAt (i, outer, inner) && inner > cutPosition && outer >= pinDiameter && pinDiameter >= inner)
            return (int) i;
    }
    return -1;
}

juce::Rectangle<float> TurntableDisc::pinMarkArea (float clampedDiameter) const
{
    const auto r = getRadiusBounds (clampedDiameter, -markLift - verticalOffset);
    // The drop reaches 15 units above the tip and its reflection 15 below, each 3 to either side,
    // so 18 and 5 leave a margin around both.
    return { r.getRight() - 5.0f * scale, r.getCentreY() - 18.0f * scale, 10.0f * scale, 36.0f * scale };
}

void TurntableDisc::updateLabelMarkArea()
{
    labelMarkArea = getRadiusBounds (0.8f * getLabelDiameter(), -markLift - verticalOffset);
}

//==============================================================================
void TurntableDisc::resized()
{
    ScalableComp::resized();
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Drawing subtracts this offset, which brings the top of discArea from 0.16 h to 0.03 h, level
    // with the platter's top face. The label mark area reads both values, so it is updated last.
    verticalOffset = 0.13f * h;
    discArea = { 0.0f, 0.16f * h, w, 0.84f * h };
    updateLabelMarkArea();
}

void TurntableDisc::setScale (float s)
{
    applyScale (s, false);
    setPinRadius (pinDiameter, true);
    repaint();
}

void TurntableDisc::setDiscSizeRatio (float ratio)
{
    // NaN compares unequal to everything, so without the finite test it would be stored.
    if (! finite (ratio) || ratio == discSizeRatio)
        return;
    discSizeRatio = ratio;
    updateLabelMarkArea();
    repaint();
}

void TurntableDisc::setCutRange (float innerDiameter, float outerDiameter)
{
    if (! finite (innerDiameter) || ! finite (outerDiameter))
        return;
    if (innerDiameter == cutInnerDiameter && outerDiameter == cutOuterDiameter)
        return;
    cutInnerDiameter = innerDiameter;
    cutOuterDiameter = outerDiameter;
    repaint();
}

bool TurntableDisc::setCutProgress (float progress)
{
    if (! finite (progress))
        return false;

    // Compared with the stored progress, so ignored small steps add up: from 0.5, a step to 0.504
    // is dropped, but 0.506 is then accepted.
    const bool changed = std::abs (progress - cutProgress) > progressStep;
    // Above 1 the position already rests at the inner end and the label is already pink, so there
    // is nothing to redraw.
    if (progress > 1.0f && cutProgress > 1.0f)
        return changed;
    // Leaving 0 is accepted however small the step, because the position then jumps from the inner
    // end to near the outer one: 0.002 gives about 292.66. The result is still false for such a
    // step.
    if (! changed && cutProgress != 0.0f)
        return false;

    // Must be taken before cutProgress is overwritten, as it marks the other end of the changed
    // area.
    const float previous = cutPositionAt (cutProgress);
    cutProgress = progress;
    cutPosition = cutPositionAt (progress);

    // The uncut circle changes between the two positions; a band whose inner edge lies between them appears
    // or disappears as a whole, so its outer circle is repainted too.
    const float low = juce::jmin (previous, cutPosition), high = juce::jmax (previous, cutPosition);
    float largest = high;
    for (size_t i = 0; i < bandOuterDiameters.size(); ++i)
    {
        float outer = 0, inner = 0;
        // Mirrors paint, which shows a band only when its inner edge exceeds the position. Going
        // from 200 to 180, a band from 205 to 190 appears, so the area grows to 205.
        if (bandAt (i, outer, inner) && inner > low && inner <= high)
            largest = juce::jmax (largest, outer);
    }

    const auto box = snapped (getRadiusBounds (largest, -labelLift - verticalOffset));
    // One extra pixel on each side covers soft edges that rounding may have cut off.
    repaint (box.getX() - 1, box.getY() - 1, juce::jmax (0, box.getWidth() + 2), juce::jmax (0, box.getHeight() + 2));
    return changed;
}

void TurntableDisc::setRotationAngle (float degrees)
{
    if (! finite (degrees) || degrees == rotationDegrees)
        return;
    rotationDegrees = degrees;
    repaint (snapped (labelMarkArea));
}

void TurntableDisc::setMarkerPositions (const std::vector<float>& outerDiameters, const std::vector<float>& innerDiameters)
{
    if (outerDiameters == bandOuterDiameters && innerDiameters == bandInnerDiameters)
        return;
    bandOuterDiameters = outerDiameters;
    bandInnerDiameters = innerDiameters;
    // The old index means nothing in the new list. The glow does not depend on it, since paint
    // tests the pin against each band itself.
    highlightedBand = -1;
    repaint();
}

void TurntableDisc::setPinRadius (float diameter, bool force)
{
    if (! finite (diameter) || (diameter == pinDiameter && ! force))
        return;

    // Taken before pinDiameter changes, so that the old mark is erased.
    const auto oldArea = pinMarkArea (clampToCutRange (pinDiameter));
    pinDiameter = diameter;

    const float clamped = clampToCutRange (diameter);
    const auto r = getRadiusBounds (clamped, -markLift - verticalOffset);
    pinMarkX = r.getRight();
    pinMarkY = r.getCentreY();

    const int band = findHighlightedBand();
    if (band != highlightedBand)
    {
        highlightedBand = band;
        // The glow covers a whole ring, so a change of band repaints everything, both mark areas
        // included.
        repaint();
        return;
    }
    repaint (snapped (oldArea));
    repaint (snapped (pinMarkArea (clamped)));
}

void TurntableDisc::setPinDown (float value)
{
    const bool down = value != 0.0f;
    if (down == pinDown)
        return;
    pinDown = down;
    repaint();
}

//==============================================================================
void TurntableDisc::paint (juce::Graphics& g)
{
    if (! isVisible() || discArea.isEmpty())
        return;

    const float W = (float) getWidth();
    const float off = verticalOffset, r = discSizeRatio;
    const float x = discArea.getX(), y = discArea.getY(), w = discArea.getWidth(), h = discArea.getHeight();
    // The face's box, centred in discArea: at 600 wide and ratio 0.5833, FL is 125 and FW 350.
    const float FL = x + w * (1.0f - r) * 0.5f, FT = y + h * (1.0f - r) * 0.5f, FW = w * r, FH = h * r;

    // The clips below can only shrink, so the full one is saved here for the bands, the star and
    // the pin mark.
    g.saveState();

    // Shadow and rim.
    g.setGradientFill ({ juce::Colour (shadowLight), 0.95f * W, FT + FH * 0.5f - shadowLift - off, juce::Colour (shadowDark), 1.5f * W,
                         FT + FH * 0.5f - shadowLift - off, true });
    g.fillEllipse (area (FL, FT - shadowLift - off, FW, FH));
    g.setGradientFill ({ juce::Colour (shadowLight), 0.35f * W, 0.84f * FH, juce::Colour (shadowDark), 0.9f * W, 0.8f * FH, true });
    g.fillEllipse (area (FL, FT - rimLift - off, FW, FH));

    // Face.
    g.setColour (juce::Colour (faceColour));
    g.fillEllipse (area (FL + 1.0f, FT - faceLift - off, FW - 2.0f, FH - 2.0f));
    g.reduceClipRegion (ellipsePath (area (FL + 2.6f, FT - 0.8f - off, FW - 5.2f, FH - 5.6f)));
    g.setOpacity (1.0f);
    drawStretched (g, gradientTexture, area (FL + 2.5f, FT - 0.9f - off, FW - 5.0f, FH - 5.4f));

    // The whole cut range grooved...
    g.reduceClipRegion (ellipsePath (getRadiusBounds (cutOuterDiameter, -circleLift - off)));
    g.setOpacity (texturedOpacity);
    drawStretched (g, writtenTexture, area (FL + 2.5f, FT - 1.0f - off, FW - 5.0f, FH - 5.2f));

    // ...then the lacquer inside the cut position, not yet reached.
    const float G = cutPositionAt (cutProgress);
    const auto uncut = getRadiusBounds (G, -circleLift - off);
    g.reduceClipRegion (ellipsePath (uncut));
    g.setOpacity (1.0f);
    drawStretched (g, brightGradientTexture, uncut);

    // Track-mark bands in the cut area, darkened with the uncut lacquer; the one under the pin glows.
    if (! bandOuterDiameters.empty())
    {
        // Starting from the uncut circle lets one fill darken the lacquer and the passed bands.
        // With no markers this block is skipped and the lacquer stays bright.
        auto shaded = ellipsePath (uncut);
        juce::Path highlighted;
        for (size_t i = 0; i < bandOuterDiameters.size(); ++i)
        {
            float outer = 0, inner = 0;
            if (! bandAt (i, outer, inner) || inner <= G)
                continue;
            // The ring's hole is passed as a share of its outer size: 190 within 200 gives 0.95.
            const bool underPin = outer >= pinDiameter && pinDiameter >= inner;
            (underPin ? highlighted : shaded).addPieSegment (getRadiusBounds (outer, -circleLift - off), 0.0f,
                                                             juce::MathConstants<float>::twoPi, inner / outer);
        }
        // The clip is down to the uncut circle, while the bands lie outside it. The saveState
        // after them pairs with the restoreState that ends the label.
        g.restoreState();
        g.setColour (juce::Colour (bandShadeColour));
        g.fillPath (shaded);
        if (! highlighted.getBounds().isEmpty())
            for (int i = 0; i < (int) std::size (highlightAlphas); ++i)
            {
                // The fills add up where they overlap: all four cover about 65 per cent for an
                // opaque colour, fading towards the shifted edges.
                g.setColour (Palette::peach.withMultipliedAlpha (highlightAlphas[i]));
                g.fillPath (highlighted, juce::AffineTransform::translation (0.0f, (float) -i));
            }
        g.saveState();
    }

    // Label.
    const float L = getLabelDiameter();
    const auto label = getRadiusBounds (L, -labelLift - off);
    // The sheen is placed by the face's box, not the label's, so this clip confines it to the
    // label.
    g.reduceClipRegion (ellipsePath (label));
    g.setColour (cutProgress > 1.0f ? Palette::pink : juce::Colour (labelRingColour));
    g.fillEllipse (label);
    g.setColour (juce::Colour (cutProgress > 1.0f ? overFullLabelCentreColour : labelCentreColour));
    // Taking 8 off the diameter leaves a ring 4 wide: 100 becomes 92.
    g.fillEllipse (getRadiusBounds (L - 8.0f, -labelLift - off));
    g.setOpacity (labelSheenOpacity);
    drawStretched (g, brightGradientTexture, area (FL + 2.5f, FT - 0.8f - off, FW - 5.0f, FH - 5.6f));
    g.restoreState();

    // The star on the label, turned with the disc; its area is flattened like every circle.
    const auto mark = labelMarkArea;
    // Also guards the division by the width below.
    if (mark.getWidth() > 0.0f)
    {
        const auto centre = mark.getCentre();
        juce::Path star;
        // The points reach 0.455 of the width, under half, so the turning star stays inside the
        // area that setRotationAngle repaints.
        star.addStar (centre, 4, 0.07f * mark.getWidth(), 0.455f * mark.getWidth(), 70.0f);
        // Turns first, then flattens; the other way round, the squashed shape itself would tilt.
        const auto turn = juce::AffineTransform::rotation (-rotationDegrees * juce::MathConstants<float>::pi / 180.0f, centre.x, centre.y)
                              .scaled (1.0f, mark.getHeight() / mark.getWidth(), centre.x, centre.y);
        g.setColour (juce::Colour (labelMarkColour));
        g.fillPath (star, turn);
    }

    paintPinMark (g);
}

void TurntableDisc::paintPinMark (juce::Graphics& g) const
{
    const float s = scale, px = pinMarkX, py = pinMarkY;
    juce::Path drop;
    drop.addEllipse (px - 3.0f * s, py - 15.0f * s, 6.0f * s, 5.0f * s);
    // The triangle's lower corner is the tip, placed exactly at the play position on the disc's
    // right side.
    drop.addTriangle (px - 3.0f * s, py - 12.0f * s, px + 3.0f * s, py - 12.0f * s, px, py);

    const auto colour = pinDown ? Palette::peach : Palette::pink;
    g.setColour (colour);
    g.fillPath (drop);

    // A fading reflection below the tip.
    g.setGradientFill ({ colour.withAlpha ((juce::uint8) 0x33), px, py, colour.withAlpha ((juce::uint8) 0), px,
                         py + (float) juce::roundToInt (14.0f * s), false });
    // Half a turn about the tip puts the drop upside down below it. The gradient starts at 0x33
    // (20 per cent) and ends 14 pixels lower at scale 1, 21 at 1.5.
    g.fillPath (drop, juce::AffineTransform::rotation (juce::MathConstants<float>::pi, px, py));
}
