// The editor's backdrop, one bitmap per UI scale, in two sets: "background1xx.png" under the lathe page and
// the inspection page (its top shades lighter behind the logo and the title lines, which the component draws
// over it) and "background21xx.png", a plainer backdrop. Both are drawn from the same design in units of the 1.0
// layout (1096 x 664), so the three scales look alike.
//
// Labels and buttons of both pages stand on the backdrop wherever the layout puts them, at every scale, so the
// artwork has no rule, hard edge or ornament anywhere: only gradients and the faint streaks of brushed metal.
#include "tools/artwork/Artwork.h"
#include "ui/Palette.h"

namespace
{
    constexpr float designWidth = 1096.0f, designHeight = 664.0f;
    /** Where the lighter top, behind the subtitle line (which ends at 53), has shaded into the panel. */
    constexpr float headerHeight = 64.0f;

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

    juce::Image drawLathePageBackground (const Size& size)
    {
        const float s = size.scale;
        juce::Image image (juce::Image::RGB, size.width, size.height, true);
        juce::Graphics g (image);

        // One gradient from the lighter top, which carries the maker's mark and the product's name, down the
        // panel: no step between them.
        juce::ColourGradient panel (Palette::charcoal.brighter (0.3f), 0.0f, 0.0f, Palette::charcoal.darker (0.25f), 0.0f,
                                    designHeight * s, false);
        panel.addColour (headerHeight / designHeight, Palette::charcoal.brighter (0.18f));
        g.setGradientFill (panel);
        g.fillAll();

        drawBrushing (g, s, 0.0f, 900);
        drawVignette (g, s, 0.45f);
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
