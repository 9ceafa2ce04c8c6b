/*
 * Paints an LEDComponent into a recording context and works out which frame of its artwork strip
 * each drawn image shows. A visible LED at a supported scale draws the unlit frame and then, if
 * bright enough, the lit frame of its colour with the brightness as opacity. paintLed collects the
 * image operations and frameOf matches their pixels against the strip that getResourceName
 * selects.
 */
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "ui/EmbeddedArtwork.h"
#include "ui/LEDComponent.h"

using testsupport::RecordingGraphicsContext;
using Kind = RecordingGraphicsContext::Kind;

namespace
{
    using LEDComponentTest = testsupport::GuiTest;

    // The returned pointers refer to what the recorder captured, so the caller supplies the
    // recorder and keeps it alive while using them.
    std::vector<const RecordingGraphicsContext::Operation*> paintLed (LEDComponent& led, RecordingGraphicsContext& recorder)
    {
        {
            juce::Graphics g (recorder);
            led.paintButton (g, true, true);
        }
        return recorder.operationsOfKind (Kind::drawImage);
    }

    /** Which frame of the strip an image drawn from it shows, or -1. */
    int frameOf (const juce::Image& drawn, const juce::Image& strip, int n)
    {
        // The strip holds six n x n frames stacked vertically, so frame f starts at row f * n.
        for (int frame = 0; frame < 6; ++frame)
        {
            // An image of the wrong size matches no frame, and "same" then keeps both loops from
            // reading its pixels.
            bool same = drawn.getWidth() == n && drawn.getHeight() == n;
            for (int y = 0; same && y < n; ++y)
                for (int x = 0; same && x < n; ++x)
                    same = drawn.getPixelAt (x, y) == strip.getPixelAt (x, frame * n + y);
            if (same)
                return frame;
        }
        return -1;
    }
}

TEST_F (LEDComponentTest, DrawsTheUnlitFrameAndTheLitFrameAtItsBrightness)
{
    struct Case
    {
        float scale;
        int n;
    };
    // The frame side is a whole number of pixels: 26 * 1.25 = 32.5 becomes 32.
    for (const auto& c : { Case { 1.0f, 26 }, Case { 1.25f, 32 }, Case { 1.5f, 39 } })
    {
        SCOPED_TRACE (c.scale);
        int n = 0;
        // n is an output here: getResourceName sets it to the frame side of the strip it names.
        const auto strip = EmbeddedArtwork::getImage (LEDComponent::getResourceName (c.scale, n));
        ASSERT_EQ (n, c.n);

        LEDComponent led;
        // JUCE components start out invisible, and a hidden LED paints nothing.
        led.setVisible (true);
        led.scale = c.scale;
        led.setColourIndex (LEDComponent::amber);
        led.setBrightness (0.6f);

        RecordingGraphicsContext recorder;
        const auto images = paintLed (led, recorder);
        ASSERT_EQ (images.size(), 2u);
        EXPECT_EQ (images[0]->bounds, juce::Rectangle<float> (0, 0, (float) n, (float) n));
        EXPECT_EQ (frameOf (images[0]->image, strip, n), 0);
        EXPECT_EQ (images[1]->bounds, juce::Rectangle<float> (0, 0, (float) n, (float) n));
        // Frame 0 is the unlit one, so colour index i is found at frame i + 1.
        EXPECT_EQ (frameOf (images[1]->image, strip, n), LEDComponent::amber + 1);
        EXPECT_FLOAT_EQ (images[1]->fill.opacity, 0.6f);
    }
}

TEST_F (LEDComponentTest, DrawsNothingOffScaleOrHiddenAndOnlyTheUnlitFrameWhenDim)
{
    LEDComponent led;
    led.setVisible (true);
    led.setBrightness (1.0f);

    // No strip is drawn for this scale; the LED stays blank rather than stretching a neighbouring
    // size.
    led.scale = 1.1f;
    RecordingGraphicsContext offScale;
    EXPECT_TRUE (paintLed (led, offScale).empty());
    // Checks operations of every kind, so a fill or text in place of the image would fail too.
    EXPECT_TRUE (offScale.operations().empty());

    led.scale = 1.0f;
    led.setVisible (false);
    RecordingGraphicsContext hidden;
    EXPECT_TRUE (paintLed (led, hidden).empty());

    led.setVisible (true);
    // At this brightness the lit frame is left out altogether, not drawn at one percent opacity.
    led.setBrightness (0.01f);
    RecordingGraphicsContext dim;
    EXPECT_EQ (paintLed (led, dim).size(), 1u);
}

TEST_F (LEDComponentTest, AColourIndexOutsideTheStripIsClamped)
{
    int n = 0;
    const auto strip = EmbeddedArtwork::getImage (LEDComponent::getResourceName (1.0f, n));
    // Each pair is the index asked for and the frame expected. Valid indices are 0 to 4, so 9 and
    // 5 both end at index 4, frame 5, and -3 ends at index 0, frame 1.
    for (auto [asked, frame] : { std::pair { 9, 5 }, std::pair { 5, 5 }, std::pair { -3, 1 } })
    {
        LEDComponent led;
        led.setVisible (true);
        led.setBrightness (1.0f);
        led.setColourIndex (asked);
        // The clamped value is what gets stored, so the getter agrees with what is painted.
        EXPECT_EQ (led.getColourIndex(), frame - 1);

        RecordingGraphicsContext recorder;
        const auto images = paintLed (led, recorder);
        ASSERT_EQ (images.size(), 2u);
        EXPECT_EQ (frameOf (images[1]->image, strip, n), frame) << asked;
    }
}
