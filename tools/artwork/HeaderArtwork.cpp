// The header outlines the background draws over its first set, in juce::Path's stream format:
// "logomark.path" (the maker's mark, also the settings page's logo), "titleline.path" and
// "subtitleline.path" (the product and maker names set in the embedded Open Sans). The component fits each
// into its box keeping its proportions and centred, so the lines are given their boxes' proportions here:
// a narrower line would sit in the middle of its box instead of flush left.
#include "tools/artwork/Artwork.h"
#include "ui/EmbeddedFonts.h"

namespace
{
    /** The mark: a record in a Q whose tail is a tone arm resting on the groove. In units of the disc radius,
        centred on the spindle. */
    juce::Path makeLogoMark()
    {
        juce::Path mark;
        const auto ring = [&mark] (float outer, float inner)
        {
            mark.addPieSegment (-outer, -outer, outer * 2.0f, outer * 2.0f, 0.0f, juce::MathConstants<float>::twoPi, inner / outer);
        };
        ring (1.0f, 0.8f);   // the rim: the body of the Q
        ring (0.66f, 0.6f);  // two grooves
        ring (0.5f, 0.45f);
        ring (0.28f, 0.09f); // label with the spindle hole

        // The tone arm, from its pivot above right of the disc to the head shell on the outer groove.
        const juce::Point<float> pivot (1.3f, -0.82f), head (0.6f, 0.52f);
        mark.addEllipse (pivot.x - 0.17f, pivot.y - 0.17f, 0.34f, 0.34f);
        juce::Path arm;
        arm.startNewSubPath (pivot);
        arm.quadraticTo (1.22f, 0.2f, head.x, head.y);
        juce::PathStrokeType (0.13f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (arm, arm);
        mark.addPath (arm);

        juce::Path shell;
        shell.addRoundedRectangle (-0.2f, -0.1f, 0.4f, 0.2f, 0.06f);
        mark.addPath (shell, juce::AffineTransform::rotation (juce::degreesToRadians (-35.0f)).translated (head));
        return mark;
    }

    juce::Path textOutline (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);
        return path;
    }

    /** The title: the product's name, letter-spaced so that its bounds take the box's proportions when the
        plain setting is narrower (bisection on the tracking: width grows with it). */
    juce::Path trackedToFit (juce::Font font, const juce::String& text, float boxWidth, float boxHeight)
    {
        const auto aspectWith = [&] (float tracking)
        {
            font.setExtraKerningFactor (tracking);
            const auto bounds = textOutline (font, text).getBounds();
            return bounds.getWidth() / bounds.getHeight();
        };
        const float target = boxWidth / boxHeight;
        float low = 0.0f, high = 1.0f;
        if (aspectWith (low) < target)
            for (int i = 0; i < 40; ++i)
            {
                const float middle = 0.5f * (low + high);
                (aspectWith (middle) < target ? low : high) = middle;
            }
        font.setExtraKerningFactor (low);
        return textOutline (font, text);
    }

    /** The subtitle: the maker's name, lightly spaced, followed by a hairline rule that runs on to the box's
        proportions, so the line starts flush with the title and fills its box. */
    juce::Path textWithRule (juce::Font font, const juce::String& text, float boxWidth, float boxHeight)
    {
        font.setExtraKerningFactor (0.06f);
        auto path = textOutline (font, text);
        const auto textBounds = path.getBounds();
        const float height = textBounds.getHeight();
        const float ruleLeft = textBounds.getRight() + 0.45f * font.getHeight();
        const float ruleRight = textBounds.getX() + height * boxWidth / boxHeight;
        // On the middle of the lower-case letters: the x-height is about half the ascent above the baseline.
        const float ruleCentre = -0.27f * font.getHeight();
        const float ruleThickness = 0.07f * font.getHeight();
        if (ruleRight > ruleLeft)
            path.addRectangle (ruleLeft, ruleCentre - 0.5f * ruleThickness, ruleRight - ruleLeft, ruleThickness);
        return path;
    }

    const artwork::Registration header ("header", [] (artwork::Collection& out)
    {
        out.addPath ("logomark.path", makeLogoMark());
        // Set large, so the outline keeps its detail wherever the component scales it to.
        out.addPath ("titleline.path", trackedToFit (EmbeddedFonts::getBoldFont (100.0f), "VEK Sulcato ZAN", 151.0f, 21.0f));
        out.addPath ("subtitleline.path", textWithRule (EmbeddedFonts::getSemiBoldFont (100.0f), "Quorvane Labs", 152.0f, 10.0f));
    });
}
