/*
 * Shared painting steps for the look-and-feels: an icon font, a label, a scroll arrow and a
 * gradient fill. The functions that take a Graphics leave their last fill set in it, so callers
 * choose their own fill afterwards.
 */
#include "ui/LookDrawing.h"

#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

namespace lookdraw
{
juce::Font iconFont (float height)
{
    return juce::Font (getIconTypeface()).withHeight (height);
}

void drawBoldLabel (juce::Graphics& g, const juce::LookAndFeel& lookAndFeel, juce::Label& label, float fontHeight, float scale,
                    bool withShadow, bool withBorders, float minimumHorizontalScale)
{
    const float k = label.isEnabled() ? 1.0f : 0.5f;
    const auto text = label.getText();
    const auto justification = label.getJustificationType();
    const auto border = label.getBorderSize();

    const auto area = withBorders ? juce::Rectangle<int> (border.getLeft(), 1, label.getWidth() - 2 * border.getLeft(),
                                                          label.getHeight() - 2 * border.getTop())
                                  : label.getLocalBounds();

    g.setFont (EmbeddedFonts::getBoldFont (fontHeight));

    if (withShadow)
    {
        // Truncated: 1 pixel at scale 1, 3 at scale 2, and 0 below scale 2/3, where the shadow
        // lies exactly under the text.
        const int d = (int) (1.5f * scale);
        g.setColour (Palette::black.withMultipliedAlpha (0.2f * k));
        g.drawFittedText (text, area.translated (d, d), justification, 1, minimumHorizontalScale);
    }

    g.setColour (colourOf (lookAndFeel, label, juce::Label::textColourId).withMultipliedAlpha (k));
    g.drawFittedText (text, area, justification, 1, minimumHorizontalScale);
}

void drawPopupScrollArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow, juce::Colour background, juce::Colour text)
{
    const auto h = (float) height;
    // A gradient holds its end colour beyond its points, so the up arrow's background is solid in
    // the top half and fades out toward the bottom; the down arrow's is mirrored.
    g.setGradientFill (juce::ColourGradient (background, 0.0f, h * 0.5f, background.withAlpha ((juce::uint8) 0), 0.0f, isScrollUpArrow ? h : 0.0f, false));
    g.fillRect (1, 1, width - 2, height - 2);

    const auto hw = (float) width * 0.5f;
    const auto aw = h * 0.3f;
    // At height 20 the up arrow has its base at y = 12 and its tip at 6; the down arrow swaps the
    // two.
    const auto y1 = h * (isScrollUpArrow ? 0.6f : 0.3f);
    const auto y2 = h * (isScrollUpArrow ? 0.3f : 0.6f);
    juce::Path arrow;
    arrow.addTriangle (hw - aw, y1, hw + aw, y1, hw, y2);
    g.setColour (alphaForced (text, 127));
    g.fillPath (arrow);
}

void setVerticalGradient (juce::Graphics& g, juce::Colour top, float y1, juce::Colour bottom, float y2, float opacity)
{
    g.setGradientFill (juce::ColourGradient (top, 0.0f, y1, bottom, 0.0f, y2, false));
    // Must follow setGradientFill, which replaces the whole fill and with it any opacity set
    // before.
    if (opacity < 1.0f)
        g.setOpacity (opacity);
}
}
