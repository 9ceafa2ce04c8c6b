// The status lamp's filmstrips "led100.png", "led125.png", "led150.png": six square frames stacked
// vertically, frame 0 the unlit lamp and frames 1 to 5 the lamp lit in the five colours LEDComponent names
// (green, red, blue, amber, violet).
#include "tools/artwork/Artwork.h"
#include "ui/LEDComponent.h"
#include "ui/Palette.h"

namespace
{
    /** The lit colours, in LEDComponent's colour-index order (the palette has no signal green, red or amber).
        Built at run time: the palette's colours are not ready during static initialisation. */
    juce::Colour litColour (int index)
    {
        switch (index)
        {
            case LEDComponent::green: return juce::Colour (0xff52e06a);
            case LEDComponent::red: return juce::Colour (0xffff3b2f);
            case LEDComponent::blue: return Palette::skyBlue;
            case LEDComponent::amber: return juce::Colour (0xffffad1f);
            default: return Palette::lilac;
        }
    }

    /** One lamp in a frame of n x n pixels at (0, top): a metal bezel, a dark ring and the lens, unlit
        (lit is null) or glowing in *lit. */
    void drawLamp (juce::Graphics& g, float n, float top, const juce::Colour* lit)
    {
        const juce::Point<float> centre (n * 0.5f, top + n * 0.5f);
        const auto circle = [&centre] (float radius) { return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre); };

        // Bezel: lit from above.
        const auto bezel = circle (n * 0.47f);
        g.setGradientFill ({ Palette::grey.brighter (0.5f), bezel.getTopLeft(), Palette::nearBlack, bezel.getBottomRight(), false });
        g.fillEllipse (bezel);
        g.setColour (Palette::nearBlack);
        g.fillEllipse (circle (n * 0.385f));

        const auto lens = circle (n * 0.34f);
        if (lit == nullptr)
        {
            juce::ColourGradient glass (Palette::charcoal.brighter (0.35f), centre.translated (-n * 0.08f, -n * 0.08f), Palette::nearBlack,
                                        lens.getBottomRight(), true);
            g.setGradientFill (glass);
            g.fillEllipse (lens);
        }
        else
        {
            // The bezel catches the light of the lamp.
            juce::ColourGradient glow (lit->withAlpha (0.55f), centre, lit->withAlpha (0.0f), { centre.x + n * 0.47f, centre.y }, true);
            g.setGradientFill (glow);
            g.fillEllipse (bezel);

            juce::ColourGradient glass (lit->interpolatedWith (Palette::white, 0.75f), centre.translated (-n * 0.04f, -n * 0.04f),
                                        lit->darker (0.9f), { centre.x + n * 0.34f, centre.y }, true);
            glass.addColour (0.45, *lit);
            g.setGradientFill (glass);
            g.fillEllipse (lens);
        }

        // The lens reflects the room above it.
        const auto shine = juce::Rectangle<float> (n * 0.36f, n * 0.2f).withCentre (centre.translated (-n * 0.05f, -n * 0.15f));
        g.setGradientFill ({ Palette::white.withAlpha (lit != nullptr ? 0.7f : 0.3f), shine.getTopLeft(), Palette::white.withAlpha (0.0f),
                             shine.getBottomLeft(), false });
        g.fillEllipse (shine);
    }

    juce::Image drawFilmstrip (int n)
    {
        juce::Image image (juce::Image::ARGB, n, n * (LEDComponent::numLampColours + 1), true);
        juce::Graphics g (image);
        drawLamp (g, (float) n, 0.0f, nullptr);
        for (int i = 0; i < LEDComponent::numLampColours; ++i)
        {
            const auto colour = litColour (i);
            drawLamp (g, (float) n, (float) ((i + 1) * n), &colour);
        }
        return image;
    }

    const artwork::Registration leds ("leds", [] (artwork::Collection& out)
    {
        out.addImage ("led100.png", drawFilmstrip (26));
        out.addImage ("led125.png", drawFilmstrip (32));
        out.addImage ("led150.png", drawFilmstrip (39));
    });
}
