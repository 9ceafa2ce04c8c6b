/*
 * Draws the generated turntable textures and checks their size, pixel format and dependence on the
 * seed. One table pairs every drawing function with its seed and expected size, so a single loop
 * runs the same checks over all four. A second test samples the disc face to check where it is
 * bright and dark.
 */
#include "tools/artwork/TurntableTextures.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        // Sizes are compared first, so the loops below read the same coordinates inside both
        // images.
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    struct Texture
    {
        const char* name;
        std::function<juce::Image (juce::int64)> draw;
        juce::int64 seed;
        int width, height;
    };

    const Texture textures[] = {
        { "discConicalGradient", turntabletextures::drawDiscFace, turntabletextures::discFaceSeed, 255, 118 },
        { "discWritten", turntabletextures::drawWrittenDisc, turntabletextures::writtenDiscSeed, 510, 236 },
        { "discConicalGradientBright", turntabletextures::drawLacquer, turntabletextures::lacquerSeed, 510, 236 },
        { "lathe", turntabletextures::drawPlatterMetal, turntabletextures::platterMetalSeed, 510, 236 },
    };
}

TEST (TurntableTextures, AreOpaqueRgbaAtTheirSizesAndFollowTheirSeed)
{
    for (const auto& t : textures)
    {
        SCOPED_TRACE (t.name);
        const auto image = t.draw (t.seed);
        EXPECT_EQ (image.getWidth(), t.width);
        EXPECT_EQ (image.getHeight(), t.height);
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
        EXPECT_EQ (image.getPixelAt (t.width / 3, t.height / 4).getAlpha(), 0xff);
        EXPECT_TRUE (samePixels (image, t.draw (t.seed)));
        // One differing pixel is enough here, while the line before needs every pixel to match.
        EXPECT_FALSE (samePixels (image, t.draw (t.seed + 1)));
    }
}

TEST (TurntableTextures, TheFaceFollowsCosTwoThetaInDarkGreys)
{
    const auto face = turntabletextures::drawDiscFace (turntabletextures::discFaceSeed);
    // Maps u and v from -1..1 across the image to the nearest pixel centre: u = 0.5 gives 1.5 *
    // 0.5 * 255 - 0.5 = 190.75, so column 191.
    const auto at = [&face] (double u, double v)
    {
        return face.getPixelAt (juce::roundToInt ((u + 1.0) * 0.5 * 255.0 - 0.5), juce::roundToInt ((v + 1.0) * 0.5 * 118.0 - 0.5)).getBrightness();
    };
    // Bright along the horizontal axis (cos 2 theta = 1), dark along the vertical one (-1), at the same radius.
    EXPECT_GT (at (0.5, 0.0), at (0.0, 0.5) + 0.04f);
    EXPECT_GT (at (-0.5, 0.0), at (0.0, -0.5) + 0.04f);
    for (int x = 0; x < 255; x += 17)
        for (int y = 0; y < 118; y += 13)
            EXPECT_LT (face.getPixelAt (x, y).getBrightness(), 0.25f);
}
