// Decoded artwork is kept for the process: a window opened again decodes nothing.
#include "BinaryData.h"
#include "tests/support/GuiTestSupport.h"
#include "ui/EmbeddedArtwork.h"

namespace
{
    using EmbeddedArtworkTest = testsupport::GuiTest;

    // Decodes straight from the embedded bytes, bypassing EmbeddedArtwork, so the result is an
    // independent reference for its pixels.
    juce::Image decodedAfresh (const char* name)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (name, size);
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        // Equal bounds are required first, so the loops read only coordinates that exist in both
        // images.
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
}

TEST_F (EmbeddedArtworkTest, AnImageStaysDecodedAfterJucesImageCacheLetsGoOfUnusedOnes)
{
    // A mark in the decoded copy tells it from a fresh decoding.
    const auto mark = juce::Colour (0xff12ab34);
    auto first = EmbeddedArtwork::getImage ("lathe_png");
    ASSERT_TRUE (first.isValid());
    const auto original = first.getPixelAt (0, 0);
    // A juce::Image is a handle to shared pixels, so the mark lands in the kept copy.
    first.setPixelAt (0, 0, mark);
    // Dropping this handle leaves the test holding no reference when the cache is purged.
    first = {};

    juce::ImageCache::releaseUnusedImages();
    auto again = EmbeddedArtwork::getImage ("lathe_png");
    EXPECT_EQ (again.getPixelAt (0, 0), mark);
    // The copy outlives this test, so the original pixel is put back for later users.
    again.setPixelAt (0, 0, original);
}

TEST_F (EmbeddedArtworkTest, ImagesDecodedAheadAreTheFilesPixelsAndUnknownNamesAreSkipped)
{
    // The unknown and null names come before the last valid one, so they must not end the list
    // early.
    EmbeddedArtwork::decodeAhead ({ "discWritten_png", "no_such_png", nullptr, "led125_png" });
    for (const char* name : { "discWritten_png", "led125_png" })
    {
        const auto image = EmbeddedArtwork::getImage (name);
        EXPECT_TRUE (samePixels (image, decodedAfresh (name))) << name;
        // Image equality compares the shared pixel data's identity, not its contents.
        EXPECT_TRUE (image == EmbeddedArtwork::getImage (name)) << name << ": one shared copy";
    }
    EXPECT_FALSE (EmbeddedArtwork::getImage ("no_such_png").isValid());
    EXPECT_FALSE (EmbeddedArtwork::getImage (nullptr).isValid());
}
