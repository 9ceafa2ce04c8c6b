/*
 * Computes and draws the reticle, the scale bar and the two text boxes from an Inputs value,
 * keeping nothing between calls. paint turns pixelsPerMm into pixels per base unit, asks levelsFor
 * which ruler units are wide enough and reticleCentre where the reticle sits. The tick marks,
 * scale bar and unit label share that one list of levels, so they agree on the unit. Marks are
 * collected in a path first and then filled twice, shadow before white. A message replaces the
 * whole drawing.
 */
#include "inspection/MicroscopeOverlay.h"

#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

namespace
{
    /** Pixel sizes at UI scale 1. */
    constexpr float rulerFadeFraction = 0.3f; // of the width: where the ruler has faded out
    constexpr float centreMarkHalf = 35.0f;
    constexpr float barRightInset = 85.0f, barY = 24.0f, barTickHeight = 15.0f;
    constexpr float boxY = 15.0f, boxWidth = 50.0f, boxHeight = 19.0f, leftBoxX = 20.0f, rightBoxInset = 75.0f;
    constexpr float textY = 14.0f, textWidth = 44.0f, textHeight = 20.0f, leftTextX = 23.0f, rightTextInset = 72.0f;
    constexpr float fontHeight = 15.0f;

    // Adds a half and lets the cast drop the fraction: 2.4 gives 2 and 2.5 gives 3. Exact for v of
    // 0 and more, as the cast cuts towards zero.
    int roundHalfUp (float v) { return (int) (v + 0.5f); }

    /** Fills path four times one pixel off in each direction with the shadow fill, then once with fill. */
    void fillWithShadow (juce::Graphics& g, const juce::Path& path, const juce::FillType& shadow, const juce::FillType& fill)
    {
        g.setFillType (shadow);
        for (auto offset : { juce::Point<float> (-1, 0), juce::Point<float> (1, 0), juce::Point<float> (0, -1), juce::Point<float> (0, 1) })
            g.fillPath (path, juce::AffineTransform::translation (offset));
        // The fill must come last: it covers the shadow copies where they overlap the path, which
        // leaves a one-pixel rim around it.
        g.setFillType (fill);
        g.fillPath (path);
    }

    // A radial gradient that holds the full colour to 40 % of the radius, then fades to
    // transparent at the radius. With a view 1000 wide, paint passes a radius of 300: full up to
    // 120 px from the centre, gone from 300 px on.
    juce::ColourGradient fadingFrom (juce::Point<float> centre, float radius, juce::Colour colour)
    {
        juce::ColourGradient gradient (colour, centre, colour.withAlpha ((juce::uint8) 0), centre.translated (radius, 0.0f), true);
        gradient.addColour (0.4, colour);
        return gradient;
    }
}

// Each row's threshold times its unitFraction is 4.5, the shortest unit in pixels. With e = 50 in
// metric, 1 cm is 500 px, 1 mm is 50 px and 100 um is 5 px, while 10 um would be 0.5 px and is
// left out. A small e gives an empty list, which callers must allow for.
juce::Array<MicroscopeOverlay::Unit> MicroscopeOverlay::levelsFor (float e, bool imperialUnits)
{
    const juce::String micro (juce::CharPointer_UTF8 ("\xce\xbc"));
    struct Level
    {
        float threshold, unitFraction, tickHeight;
        const char* imperial;
        juce::String metric;
    };
    // The rows must stay in order of rising threshold: the levels that hold are then the first
    // ones, and getLast in paint is the finest.
    const Level levels[] = {
        { 0.45f, 10.0f, 40.0f, "1\"", "1 cm" },
        { 4.5f, 1.0f, 30.0f, "1/10\"", "1 mm" },
        { 45.0f, 0.1f, 20.0f, "10 mil", "100 " + micro + "m" },
        { 450.0f, 0.01f, 10.0f, "1 mil", "10 " + micro + "m" },
    };

    juce::Array<Unit> result;
    for (const auto& level : levels)
        if (e > level.threshold)
            result.add ({ level.unitFraction * e, level.tickHeight, imperialUnits ? juce::String (level.imperial) : level.metric });
    return result;
}

// The radius is in metres, hence the factor 1000: 0.1 m at 2 px per mm lies 200 px right of the
// middle, at x = 600 in a view 800 wide. The result can lie outside the view.
juce::Point<float> MicroscopeOverlay::reticleCentre (const Inputs& in)
{
    const float cy = (float) (in.height / 2);
    if (in.showsWholeDisc)
        return { in.viewRadiusUserValue * in.pixelsPerMm * 1000.0f + (float) (in.width / 2), cy };
    return { (float) (in.width / 2), cy };
}

void MicroscopeOverlay::paint (juce::Graphics& g, const Inputs& in)
{
    const float s = in.uiScale;
    const auto W = (float) in.width, H = (float) in.height;
    const auto white = Palette::white;
    const juce::Colour shadow (shadowColour);
    const auto font = EmbeddedFonts::getBoldFont (fontHeight * s);

    if (in.message.isNotEmpty())
    {
        g.setColour (white);
        g.setFont (font);
        g.drawFittedText (in.message, juce::Rectangle<int> (in.width, in.height).reduced (roundHalfUp (20.0f * s)), juce::Justification::centred, 3);
        return;
    }

    // One tenth of an inch is 2.54 mm, so 20 px per mm becomes 50.8 px per imperial base unit.
    const float e = in.pixelsPerMm * (in.imperialUnits ? 2.54f : 1.0f);
    const auto levels = levelsFor (e, in.imperialUnits);
    const auto centre = reticleCentre (in);
    const float cx = centre.x, cy = centre.y;
    const float centreY = (float) roundHalfUp (cy);

    juce::Path marks;
    if (in.reticle == ruler)
    {
        const float halfWidth = (float) (in.width / 2);
        for (const auto& level : levels)
        {
            // Only the tick height follows the UI scale. The spacing is a real distance in the
            // image and must not be scaled.
            const float d = level.length, h = level.tickHeight * s;
            // A spacing of zero would keep the loop below running for ever; the negated test also
            // skips NaN.
            if (! (d > 0.0f))
                continue;
            for (int b = 1; (float) (b - 1) * d < halfWidth; ++b)
                for (float x : { cx - (float) b * d, cx + (float) b * d })
                    if (x > 0.0f && x < W)
                        marks.addRectangle ((float) roundHalfUp (x), centreY - h / 2.0f, 1.0f, h);
        }
    }
    // With any other reticle value no marks are added, but the scale bar and texts are still
    // drawn.
    if (in.reticle == ruler || in.reticle == hairCross)
    {
        if (cx > 0.0f && cx < W)
            marks.addRectangle ((float) roundHalfUp (cx), centreY - centreMarkHalf * s, 1.0f, 2.0f * centreMarkHalf * s);
        if (in.reticle == ruler)
            marks.addRectangle (0.0f, (float) roundHalfUp (H * 0.5f), W, 1.0f);
        else
            marks.addRectangle ((float) roundHalfUp (cx - centreMarkHalf * s), centreY, 2.0f * centreMarkHalf * s, 1.0f);
    }
    if (! marks.isEmpty())
    {
        const float fade = rulerFadeFraction * W;
        fillWithShadow (g, marks, fadingFrom (centre, fade, shadow), fadingFrom (centre, fade, white));
    }

    // The scale bar: the finest unit that holds, ending 85 px from the right.
    const float barLength = levels.isEmpty() ? 0.0f : levels.getLast().length;
    // The bar grows leftwards from a fixed right end: at scale 1, with W = 1000 and a 50 px unit,
    // it runs from 865 to 915. Without a level its length is 0 and both end ticks fall on the same
    // place.
    const float x1 = W - barRightInset * s;
    juce::Path bar;
    for (float x : { x1, x1 - barLength })
        if (x > 0.0f && x < W)
            bar.addRectangle ((float) roundHalfUp (x), (float) roundHalfUp (barY * s) - barTickHeight * s / 2.0f, 1.0f, barTickHeight * s);
    bar.addRectangle (x1 - barLength, barY * s, barLength, 1.0f);
    fillWithShadow (g, bar, juce::FillType (shadow), juce::FillType (white));

    g.setColour (shadow);
    g.fillRoundedRectangle (leftBoxX * s, boxY * s, boxWidth * s, boxHeight * s, s);
    g.fillRoundedRectangle (W - rightBoxInset * s, boxY * s, boxWidth * s, boxHeight * s, s);

    g.setColour (white);
    g.setFont (font);
    const auto textBox = [s] (int x) { return juce::Rectangle<int> (x, roundHalfUp (textY * s), roundHalfUp (textWidth * s), roundHalfUp (textHeight * s)); };
    g.drawText (juce::String (in.magnification, 1) + " x", textBox (roundHalfUp (leftTextX * s)), juce::Justification::centred, true);
    g.drawText (levels.isEmpty() ? juce::String() : levels.getLast().label, textBox (in.width - roundHalfUp (rightTextInset * s)),
                juce::Justification::centred, true);
}
