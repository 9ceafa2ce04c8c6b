/*
 * Paints a thick round platter from back to front: lower face, side, top face, then ribs, each
 * layer covering part of what lies beneath. Sizes are fractions of the component's width and
 * height, with small fixed pixel shifts that form the edges. The clip is narrowed twice, to the
 * top face and then to the ribs, so the order of the steps matters.
 */
#include "product_editor/TurntableBackground.h"

#include "product_editor/TurntableGeometry.h"
#include "ui/EmbeddedArtwork.h"

using turntablegeometry::area;

namespace
{
    constexpr juce::uint32 underside = 0xff111112, face = 0xff3a3a3f, side = 0xff303032, sideLight = 0xff505054;
    constexpr juce::uint32 ribShade = 0xcc202022;
    constexpr float topBrushOpacity = 0.4f, ribBrushOpacity = 0.3f;
}

TurntableBackground::TurntableBackground()
{
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

void TurntableBackground::setScale (float s)
{
    applyScale (s, false);
    repaint();
}

void TurntableBackground::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    if (! isVisible() || W <= 0.0f || H <= 0.0f)
        return;

    // The lower face, its lit edge and the platter's side between the two faces.
    g.setColour (juce::Colour (underside));
    g.fillEllipse (area (0.0f, 0.16f * H, W, 0.84f * H));
    g.setColour (juce::Colour (face));
    g.fillEllipse (area (0.0f, 0.16f * H - 1.0f, W, 0.84f * H));
    g.setColour (juce::Colour (side));
    // Joins the centre lines of the two faces: the top one lies at 0.03 H + 0.42 H = 0.45 H, the
    // lower one at 0.58 H.
    g.fillRect (area (0.0f, 0.45f * H + 1.0f, W, 0.13f * H));
    juce::ColourGradient sideLighting (juce::Colour (side), 0.0f, 0.0f, juce::Colour (side), W, 0.0f, false);
    sideLighting.addColour (0.35, juce::Colour (sideLight));
    g.setGradientFill (sideLighting);
    g.fillEllipse (area (0.0f, 0.16f * H - 2.0f, W, 0.84f * H));

    // The brushed top face.
    const auto top = area (0.0f, 0.03f * H, W, 0.84f * H);
    g.setColour (juce::Colour (face));
    g.fillEllipse (top);
    juce::Path topFace;
    topFace.addEllipse (top);
    // Keeps the rectangular texture inside the ellipse; the clip stays in force for the ribs.
    g.reduceClipRegion (topFace);
    const auto metal = EmbeddedArtwork::getImage (metalTexture);
    if (metal.isValid())
    {
        g.setOpacity (topBrushOpacity);
        g.drawImage (metal, top, juce::RectanglePlacement::stretchToFit);
    }
    g.setOpacity (1.0f);

    // Seven concentric ribs, each with a light lower edge where the next face shows through.
    juce::Path ribs;
    for (int i = 1; i <= numRibs; ++i)
    {
        const float ribWidth = (float) i * W / 8.0f;
        const float ribHeight = (float) i * 0.105f * H - 1.0f;
        const auto ring = area (W * 0.5f - ribWidth * 0.5f, 0.45f * H - 1.8f - ribHeight * 0.5f, ribWidth, ribHeight);
        // The hole's share leaves each ring 0.015 W wide at its sides: 0.76 for the first rib,
        // about 0.966 for the seventh.
        ribs.addPieSegment (ring, 0.0f, juce::MathConstants<float>::twoPi, 1.0f - 0.03f * W / ribWidth);
    }
    g.reduceClipRegion (ribs);
    g.setColour (juce::Colour (ribShade));
    g.fillPath (ribs);
    g.setColour (juce::Colour (face));
    // Moved down inside the rib clip, this fill leaves the shade visible only along upper edges.
    g.fillPath (ribs, juce::AffineTransform::translation (0.0f, 1.5f));
    if (metal.isValid())
    {
        g.setOpacity (ribBrushOpacity);
        g.drawImage (metal, area (2.5f, 0.03f * H - 0.8f, W - 5.0f, 0.84f * H - 5.6f), juce::RectanglePlacement::stretchToFit);
    }
}
