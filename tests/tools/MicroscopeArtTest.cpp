// The microscope's images in resources/data are what sulcato-microscope-art draws: a run reproduces them.
#include "BinaryData.h"
#include "tests/support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Measured over red, green and blue on the 0 to 255 scale; alpha is not counted.
struct Difference
{
    int largest = 0;
    double mean = 0.0;
};

// Takes its bounds from `a` alone, so `b` must be at least as large, and `a` must not be empty or
// the mean divides by zero.
Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    double sum = 0.0;
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly), second (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = first.getPixelColour (x, y), q = second.getPixelColour (x, y);
            // The channels are bytes promoted to int, so a difference can go negative before
            // std::abs.
            for (const int diff : { std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) })
            {
                d.largest = juce::jmax (d.largest, diff);
                sum += diff;
            }
        }
    // Averaged over channel values, not pixels: one value off by 12 in a 256 x 256 image gives 12
    // / 196608, about 0.00006, which only `largest` shows.
    d.mean = sum / (3.0 * a.getWidth() * a.getHeight());
    return d;
}

TEST (MicroscopeArt, GeneratorReproducesTheEmbeddedImages)
{
    const auto folder = testsupport::makeTemporaryFolder ("microscope-art");
    juce::ChildProcess tool;
    ASSERT_TRUE (tool.start (juce::StringArray { SULCATO_MICROSCOPE_ART_BINARY, folder.getFullPathName() }));
    // Read to its end before the wait, so the tool cannot stall on a full pipe; the two minutes
    // count only from then.
    const auto output = tool.readAllProcessOutput();
    ASSERT_TRUE (tool.waitForProcessToFinish (120000));
    ASSERT_EQ (tool.getExitCode(), 0u) << output;

    const struct
    {
        const char* file;
        const char* resource;
        // Width and height in pixels.
        int size;
    } images[] = { { "side.jpg", "side_jpg", 1024 },           { "front.jpg", "front_jpg", 1024 },
                   { "top.jpg", "top_jpg", 1024 },             { "bottom.jpg", "bottom_jpg", 1024 },
                   { "refl_side.png", "refl_side_png", 256 },  { "refl_bottom.png", "refl_bottom_png", 256 },
                   { "stickerTexture.png", "stickerTexture_png", 2048 } };

    for (const auto& image : images)
    {
        SCOPED_TRACE (image.file);
        int size = 0;
        const char* data = BinaryData::getNamedResource (image.resource, size);
        ASSERT_NE (data, nullptr);
        const auto embedded = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        const auto drawn = juce::ImageFileFormat::loadFrom (folder.getChildFile (image.file));
        ASSERT_TRUE (embedded.isValid());
        ASSERT_TRUE (drawn.isValid());
        EXPECT_EQ (embedded.getWidth(), image.size);
        EXPECT_EQ (embedded.getHeight(), image.size);
        // Fatal, since compare would otherwise read `drawn` by the bounds of `embedded`.
        ASSERT_EQ (drawn.getBounds(), embedded.getBounds());

        // PNG is lossless; another JPEG library build may round differently.
        const bool lossy = juce::String (image.file).endsWith (".jpg");
        const auto d = compare (embedded, drawn);
        EXPECT_LE (d.largest, lossy ? 12 : 1);
        // For a 256 x 256 PNG the differences may sum to 1966 at most (0.01 x 196608 = 1966.08).
        EXPECT_LT (d.mean, lossy ? 1.0 : 0.01);
    }
}
}
