// The editor's backdrop, one bitmap per UI scale, in two sets: "background1xx.png" under the lathe page (its
// header band carries the logo and the title lines, which the component draws over it) and
// "background21xx.png", a plainer backdrop without the header band. Both are drawn from the same design in
// units of the 1.0 layout (1096 x 664), so the three scales look alike.
#include "tools/artwork/Artwork.h"
#include "ui/Palette.h"

namespace
{
    constexpr float designWidth = 1096.0f, designHeight = 664.0f;
    constexpr float headerHeight = 64.0f; // below the subtitle line, which ends at 53

    struct Size
    {
        const char* suffix;
        float scale;
        int width, height;
    };
    constexpr Size sizes[] = { { "100", 1.0f, 1096, 664 }, { "125", 1.25f, 1370, 830 }, { "150", 1.5f, 1644, 996 } };

    /** Fine horizontal streaks of brushed metal; the same streaks (seeded) at every scale. */
    void drawBrushing (juce::Graphics& g, float s, float top, int count)
    {
        juce::Random random (0x5c0ff);
        for (int i = 0; i < count; ++i)
        {
            const float y = top + random.nextFloat() * (designHeight - top);
            const float x = random.nextFloat() * designWidth - 80.0f;
            const float length = 120.0f + random.nextFloat() * 520.0f;
            const bool light = random.nextBool();
            const float alpha = 0.012f + random.nextFloat() * 0.03f;
            g.setColour ((light ? Palette::white : Palette::black).withAlpha (alpha));
            g.fillRect (juce::Rectangle<float> (x, y, length, 1.0f) * s);
        }
    }

    /** Darkens towards the edges, as light falls off across a front panel. */
    void drawVignette (juce::Graphics& g, float s, float strength)
    {
        const juce::Point<float> centre (designWidth * 0.5f * s, designHeight * 0.45f * s);
        juce::ColourGradient vignette (Palette::black.withAlpha (0.0f), centre, Palette::black.withAlpha (strength),
                                       { 0.0f, designHeight * s }, true);
        vignette.addColour (0.55, Palette::black.withAlpha (0.0f));
        g.setGradientFill (vignette);
        g.fillRect (juce::Rectangle<float> (designWidth, designHeight) * s);
    }

    /** A countersunk panel screw with its slot at an angle. */
    void drawScrew (juce::Graphics& g, float s, juce::Point<float> centre, float angleDegrees)
    {
        const float r = 5.0f;
        const auto area = juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (centre);

        g.setColour (Palette::black.withAlpha (0.55f));
        g.fillEllipse ((area.expanded (1.0f)) * s);
        juce::ColourGradient head (Palette::grey.brighter (0.4f), area.getTopLeft() * s, Palette::charcoal, area.getBottomRight() * s, false);
        g.setGradientFill (head);
        g.fillEllipse (area * s);

        juce::Path slot;
        slot.addRectangle (-r * 0.8f, -0.7f, r * 1.6f, 1.4f);
        const auto toPlace = juce::AffineTransform::rotation (juce::degreesToRadians (angleDegrees)).translated (centre).scaled (s);
        g.setColour (Palette::nearBlack.withAlpha (0.85f));
        g.fillPath (slot, toPlace);
        g.setColour (Palette::white.withAlpha (0.12f));
        g.fillPath (slot, juce::AffineTransform::translation (0.0f, 1.0f).followedBy (toPlace));
    }

    void drawScrews (juce::Graphics& g, float s)
    {
        const float inset = 9.0f;
        drawScrew (g, s, { inset, inset }, 30.0f);
        drawScrew (g, s, { designWidth - inset, inset }, -20.0f);
        drawScrew (g, s, { inset, designHeight - inset }, 75.0f);
        drawScrew (g, s, { designWidth - inset, designHeight - inset }, 10.0f);
    }

    /** An engraved line: a dark groove with a light lower lip. */
    void drawEngravedLine (juce::Graphics& g, float s, float y)
    {
        g.setColour (Palette::black.withAlpha (0.6f));
        g.fillRect (juce::Rectangle<float> (0.0f, y, designWidth, 1.0f) * s);
        g.setColour (Palette::white.withAlpha (0.07f));
        g.fillRect (juce::Rectangle<float> (0.0f, y + 1.0f, designWidth, 1.0f) * s);
    }

    juce::Image drawLathePageBackground (const Size& size)
    {
        const float s = size.scale;
        juce::Image image (juce::Image::RGB, size.width, size.height, true);
        juce::Graphics g (image);

        const auto panelTop = Palette::charcoal.brighter (0.18f), panelBottom = Palette::charcoal.darker (0.25f);
        g.setGradientFill ({ panelTop, 0.0f, headerHeight * s, panelBottom, 0.0f, designHeight * s, false });
        g.fillAll();

        // The header band: a slightly lighter strip that carries the maker's mark and the product's name.
        const auto headerColour = Palette::charcoal.brighter (0.3f);
        g.setGradientFill ({ headerColour, 0.0f, 0.0f, Palette::charcoal.brighter (0.08f), 0.0f, headerHeight * s, false });
        g.fillRect (juce::Rectangle<float> (designWidth, headerHeight) * s);

        drawBrushing (g, s, 0.0f, 900);
        drawEngravedLine (g, s, headerHeight);
        drawVignette (g, s, 0.45f);
        drawScrews (g, s);
        return image;
    }

    juce::Image drawPlainBackground (const Size& size)
    {
        const float s = size.scale;
        juce::Image image (juce::Image::RGB, size.width, size.height, true);
        juce::Graphics g (image);

        g.setGradientFill ({ Palette::charcoal.brighter (0.05f), 0.0f, 0.0f, Palette::nearBlack, 0.0f, designHeight * s, false });
        g.fillAll();
        drawBrushing (g, s, 0.0f, 900);
        drawVignette (g, s, 0.5f);
        drawScrews (g, s);
        return image;
    }

    const artwork::Registration backgrounds ("backgrounds", [] (artwork::Collection& out)
    {
        for (const auto& size : sizes)
            out.addImage (juce::String ("background") + size.suffix + ".png", drawLathePageBackground (size));
        for (const auto& size : sizes)
            out.addImage (juce::String ("background2") + size.suffix + ".png", drawPlainBackground (size));
    });
}
