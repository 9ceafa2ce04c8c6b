/*
 * Checks the embedded bitmaps and what Background paints with them. Painting goes into a recording
 * graphics context rather than onto a screen, so the tests read back which image was drawn where,
 * and which shapes were filled in which colour. Scale and background set are put on the component
 * before it is painted, since both decide the bitmap, and the set also decides whether the header
 * outlines appear.
 */
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "ui/Background.h"
#include "ui/EmbeddedArtwork.h"

using testsupport::RecordingGraphicsContext;
using Kind = RecordingGraphicsContext::Kind;

namespace
{
    using BackgroundTest = testsupport::GuiTest;

    // Calls paint directly, with no window or parent, and hands back the recorder holding what was
    // drawn.
    RecordingGraphicsContext paintBackground (Background& background)
    {
        RecordingGraphicsContext recorder;
        juce::Graphics g (recorder);
        background.paint (g);
        return recorder;
    }
}

TEST_F (BackgroundTest, EveryEmbeddedImageHasItsExactSize)
{
    struct Case
    {
        const char* resource;
        int width, height;
    };
    // The backgrounds are 1096 x 664 times the scale: at 1.25 that is 1370 x 830, at 1.5 it is
    // 1644 x 996. The led images are six times as high as wide at every scale, which is why the
    // middle one is 32 x 192 and not an exact 1.25 times 26 x 156.
    for (const auto& c : { Case { "background100_png", 1096, 664 }, Case { "background125_png", 1370, 830 },
                           Case { "background150_png", 1644, 996 }, Case { "background2100_png", 1096, 664 },
                           Case { "background2125_png", 1370, 830 }, Case { "background2150_png", 1644, 996 },
                           Case { "led100_png", 26, 156 }, Case { "led125_png", 32, 192 }, Case { "led150_png", 39, 234 } })
    {
        const auto image = EmbeddedArtwork::getImage (c.resource);
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (c.width, c.height)) << c.resource;
    }
    // An unknown name is no error: it gives an invalid image or an empty path, which callers can
    // test for.
    EXPECT_FALSE (EmbeddedArtwork::getImage ("no_such_png").isValid());
    EXPECT_TRUE (EmbeddedArtwork::getPath ("no_such_path").isEmpty());
}

TEST_F (BackgroundTest, BitmapIsChosenByExactScaleAndDrawnUnscaledAndCentred)
{
    struct Case
    {
        float scale;
        bool second;
        int width, height; // of the bitmap drawn
    };
    // A scale without a bitmap of its own falls back to the 1.0 one, even 1.2500001f, which is the
    // next float above 1.25f.
    for (const auto& c : { Case { 1.0f, false, 1096, 664 }, Case { 1.25f, false, 1370, 830 }, Case { 1.5f, false, 1644, 996 },
                           Case { 1.1f, false, 1096, 664 }, Case { 1.2500001f, false, 1096, 664 }, Case { 2.0f, false, 1096, 664 },
                           Case { 1.0f, true, 1096, 664 }, Case { 1.25f, true, 1370, 830 }, Case { 1.5f, true, 1644, 996 },
                           Case { 1.1f, true, 1096, 664 } })
    {
        SCOPED_TRACE (juce::String (c.scale) + (c.second ? " second set" : " first set"));
        Background background;
        // Larger than the biggest bitmap, so that centring shows in every case: the 1096 x 664 one
        // lands at (302, 168), the 1644 x 996 one at (28, 2).
        background.setSize (1700, 1000);
        background.setScale (c.scale);
        background.setShowSecondBackground (c.second);

        const auto recorder = paintBackground (background);
        const auto images = recorder.operationsOfKind (Kind::drawImage);
        ASSERT_EQ (images.size(), 1u);
        EXPECT_EQ (images[0]->bounds, juce::Rectangle<float> ((float) ((1700 - c.width) / 2), (float) ((1000 - c.height) / 2),
                                                             (float) c.width, (float) c.height));
        // The right set: the image is the embedded one of that name.
        EXPECT_TRUE (images[0]->image == EmbeddedArtwork::getImage (Background::getResourceName (c.scale, c.second)));
        // The image check takes its expected name from getResourceName itself, so a wrong set
        // there would go unnoticed; the prefix settles it, as no name of the first set begins with
        // background2.
        EXPECT_EQ (c.second, juce::String (Background::getResourceName (c.scale, c.second)).startsWith ("background2"));
    }
}

TEST_F (BackgroundTest, HeaderOutlinesFitTheirBoxesInTheirColoursOverTheFirstSetOnly)
{
    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (s);
        Background background;
        // The component has exactly the bitmap's size, so there is no centring offset and the
        // boxes below need scaling alone.
        background.setSize (juce::roundToInt (1096 * s), juce::roundToInt (664 * s));
        background.setScale (s);

        const auto recorder = paintBackground (background);
        const auto fills = recorder.fills();
        ASSERT_EQ (fills.size(), 3u);

        // Logo, title and subtitle boxes at scale 1.0: x, y, width, height.
        struct Expected
        {
            float box[4];
            juce::uint32 colour;
        };
        // The entries stand in painting order, because fills are matched to them by index. At 1.25
        // the logo box becomes 20, 22.5, 53.75 x 43.75.
        const Expected expected[] = { { { 16, 18, 43, 35 }, 0xfff0f0f0 }, { { 68, 18, 151, 21 }, 0xfff0f0f0 },
                                      { { 68, 43, 152, 10 }, 0xff707070 } };
        for (size_t i = 0; i < 3; ++i)
        {
            const juce::Rectangle<float> box (expected[i].box[0] * s, expected[i].box[1] * s, expected[i].box[2] * s, expected[i].box[3] * s);
            const auto bounds = fills[i]->bounds;
            EXPECT_EQ (fills[i]->fill.colour, juce::Colour (expected[i].colour)) << i;
            // Inside the box, touching it on both sides of one axis, centred on the other.
            EXPECT_TRUE (box.expanded (0.01f).contains (bounds)) << i << ": " << bounds.toString() << " in " << box.toString();
            // An outline that keeps its proportions meets the box on one axis and may fall short
            // on the other, so either match will do.
            const bool fillsWidth = std::abs (bounds.getWidth() - box.getWidth()) < 0.01f;
            const bool fillsHeight = std::abs (bounds.getHeight() - box.getHeight()) < 0.01f;
            EXPECT_TRUE (fillsWidth || fillsHeight) << i;
            EXPECT_NEAR (bounds.getCentreX(), box.getCentreX(), 0.01f) << i;
            EXPECT_NEAR (bounds.getCentreY(), box.getCentreY(), 0.01f) << i;
        }

        background.setShowSecondBackground (true);
        EXPECT_TRUE (paintBackground (background).fills().empty());
    }
}
