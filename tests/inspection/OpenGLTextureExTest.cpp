/*
 * Covers what OpenGLTextureEx does without a GL context: rounding sizes up to a power of two,
 * turning an image into 32-bit pixels with its last row first, and releasing an object that never
 * loaded anything. Pixels are compared as whole words, 0xAARRGGBB on a little-endian machine.
 */
#include "inspection/OpenGLTextureEx.h"

#include <gtest/gtest.h>

namespace
{
TEST (OpenGLTextureEx, NextPowerOfTwo)
{
    const std::pair<int, int> cases[] = { { 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 513, 1024 }, { 1024, 1024 }, { 1025, 2048 }, { 600, 1024 } };
    for (const auto& [n, expected] : cases)
        EXPECT_EQ (OpenGLTextureEx::nextPowerOfTwo (n), expected) << n;
}

TEST (OpenGLTextureEx, PixelsRunBottomUpInEachFormat)
{
    // In this 3 x 2 image pixel (x, y) goes to index (1 - y) * 3 + x, so (2, 1) is found at 2 and
    // (0, 0) at 3.
    juce::Image grey (juce::Image::SingleChannel, 3, 2, true);
    grey.setPixelAt (0, 0, juce::Colour (0x80000000)); // single channel keeps the alpha
    grey.setPixelAt (2, 1, juce::Colour (0x11000000));
    auto pixels = OpenGLTextureEx::toBottomUpPixels (grey);
    ASSERT_EQ (pixels.size(), 6u);
    EXPECT_EQ (pixels[3], 0x80808080u); // last row first: the image's top-left pixel starts the second row
    EXPECT_EQ (pixels[2], 0x11111111u);
    EXPECT_EQ (pixels[0], 0u);

    juce::Image rgb (juce::Image::RGB, 2, 2, true);
    rgb.setPixelAt (1, 0, juce::Colour (0xff102030));
    pixels = OpenGLTextureEx::toBottomUpPixels (rgb);
    // Bytes in memory order (blue, green, red) and an opaque fourth byte: BGRA as uploaded.
    EXPECT_EQ (pixels[3], 0xff102030u);
    EXPECT_EQ (pixels[0], 0xff000000u);

    juce::Image argb (juce::Image::ARGB, 2, 2, true);
    argb.setPixelAt (0, 1, juce::Colour (0xff405060));
    argb.setPixelAt (1, 0, juce::Colour (0x80402010)); // premultiplied as stored
    pixels = OpenGLTextureEx::toBottomUpPixels (argb);
    EXPECT_EQ (pixels[0], 0xff405060u);
    // Premultiplying 0x80402010 involves rounding, so the expected word is read from the image's
    // own storage instead of being written out.
    const juce::Image::BitmapData bitmap (argb, juce::Image::BitmapData::readOnly);
    EXPECT_EQ (pixels[3], *reinterpret_cast<const uint32_t*> (bitmap.getPixelPointer (1, 0)));
}

TEST (OpenGLTextureEx, EmptyImageGivesNoPixels)
{
    EXPECT_TRUE (OpenGLTextureEx::toBottomUpPixels (juce::Image()).empty());
}

TEST (OpenGLTextureEx, ReleaseWithoutAContextDoesNothing)
{
    OpenGLTextureEx texture;
    texture.release();
    EXPECT_EQ (texture.getTextureID(), 0u);
    EXPECT_EQ (texture.getWidth(), 0);
}
}
