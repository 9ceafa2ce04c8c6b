/*
 * Draws the editor's backdrop from embedded artwork. The constructor loads the three header
 * outlines once, while each paint fetches the bitmap for the current scale and set. Switching sets
 * flips a flag that paint reads for both bitmap and header.
 */
#include "ui/Background.h"

#include "ui/EmbeddedArtwork.h"

Background::Background()
    : logoMark (EmbeddedArtwork::getPath ("logomark_path"))
    , titleLine (EmbeddedArtwork::getPath ("titleline_path"))
    , subtitleLine (EmbeddedArtwork::getPath ("subtitleline_path"))
{
    setBufferedToImage (true);
}

Background::~Background() = default;

void Background::setShowSecondBackground (bool shouldShow)
{
    // Repainting discards the cached image, so an unchanged set returns early and keeps it.
    if (shouldShow == showSecondBackground)
        return;
    showSecondBackground = shouldShow;
    repaint();
}

const char* Background::getResourceName (float s, bool secondSet)
{
    if (s == 1.25f)
        return secondSet ? "background2125_png" : "background125_png";
    if (s == 1.5f)
        return secondSet ? "background2150_png" : "background150_png";
    return secondSet ? "background2100_png" : "background100_png";
}

void Background::paint (juce::Graphics& g)
{
    const auto image = EmbeddedArtwork::getImage (getResourceName (scale, showSecondBackground));
    // A missing resource gives a null image: the bitmap is skipped, but the first set still gets
    // its header.
    if (image.isValid())
    {
        // Unscaled: each scale has its own bitmap.
        const auto area = image.getBounds().withCentre (getLocalBounds().getCentre());
        g.drawImageAt (image, area.getX(), area.getY());
    }

    if (showSecondBackground)
        return;

    const auto fit = [&g, this] (const juce::Path& outline, const float (&box)[4], juce::uint32 colour)
    {
        if (outline.isEmpty())
            return;
        // At scale 1.5 the title box 68, 18, 151, 21 becomes 102, 27, 226.5, 31.5.
        const juce::Rectangle<float> area (box[0] * scale, box[1] * scale, box[2] * scale, box[3] * scale);
        g.setColour (juce::Colour (colour));
        g.fillPath (outline, outline.getTransformToScaleToFit (area, true, juce::Justification::centred));
    };
    fit (logoMark, logoBox, logoColour);
    fit (titleLine, titleBox, titleColour);
    fit (subtitleLine, subtitleBox, subtitleColour);
}
