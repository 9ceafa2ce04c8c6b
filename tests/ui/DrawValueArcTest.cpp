/*
 * Checks the geometry and colours of the band that drawValueArc paints, by recording the fills
 * instead of rendering them. Each draw yields a translucent shadow followed by a white band, and
 * both paths are compared with a pie segment that band builds independently. Further tests cover
 * the minimum width on small knobs and areas with no size.
 */
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "ui/DrawValueArc.h"

#include <cmath>

using testsupport::RecordingGraphicsContext;
using Rect = juce::Rectangle<float>;

namespace
{
    struct DrawValueArcTest : testsupport::GuiTest
    {
        RecordingGraphicsContext recorder;

        // Clearing first keeps the fills of earlier calls out of the result. The result holds
        // pointers rather than copies, so use it before drawing again.
        std::vector<const RecordingGraphicsContext::Operation*> draw (int width, int height, float position, float scale)
        {
            recorder.clear();
            juce::Graphics g (recorder);
            drawValueArc (g, width, height, position, scale);
            return recorder.fills();
        }
    };

    juce::Path band (Rect square, float centreDegrees, float halfWidth)
    {
        const float centre = juce::degreesToRadians (centreDegrees);
        juce::Path p;
        // JUCE measures these angles clockwise from twelve o'clock, in radians. The last argument
        // is the inner radius as a proportion of the outer one.
        p.addPieSegment (square, centre - halfWidth, centre + halfWidth, 0.866f);
        return p;
    }
}

TEST_F (DrawValueArcTest, BandAngleSquareWidthAndShadow)
{
    struct Case
    {
        int width, height;
        float position, scale;
        // The side is the smaller dimension. At 101 x 60 the 41 spare pixels are halved to a whole
        // 20, so the left edge matches that of 100 x 60.
        Rect square;
        // Position 0 to 1 sweeps 264 degrees from -132, so 0.25 gives -132 + 66 = -66 and 1.25
        // gives 198.
        float degrees;
        // Half the band's angle: a 60 px knob gets 1.2 / (60 * sin 0.0144) * 0.048 = 0.066669.
        float halfWidth; // radians
    };
    // Knobs below about 83 px widen the band to 1.2 / (size * sin 0.0144) * 0.048 rad.
    const Case cases[] = {
        { 100, 100, 0.0f, 1.0f, { 0, 0, 100, 100 }, -132, 0.048f },
        { 100, 100, 0.5f, 1.25f, { 0, 0, 100, 100 }, 0, 0.048f },
        { 100, 100, 1.0f, 1.5f, { 0, 0, 100, 100 }, 132, 0.048f },
        { 100, 100, 1.25f, 1.0f, { 0, 0, 100, 100 }, 198, 0.048f }, // not clamped to the sweep
        { 100, 60, 0.5f, 1.0f, { 20, 0, 60, 60 }, 0, 0.066669f },   // wide: centred horizontally
        { 101, 60, 0.5f, 1.0f, { 20, 0, 60, 60 }, 0, 0.066669f },
        { 60, 100, 0.25f, 1.0f, { 0, 0, 60, 60 }, -66, 0.066669f }, // tall: kept at the top
        { 40, 40, 0.5f, 1.0f, { 0, 0, 40, 40 }, 0, 0.100003f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " at " + juce::String (c.position));
        const auto fills = draw (c.width, c.height, c.position, c.scale);
        ASSERT_EQ (fills.size(), 2u);

        const auto expected = band (c.square, c.degrees, c.halfWidth);
        // The shadow has to be the first fill, so that the white band lies on top of it.
        EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0x25000000));
        auto shadow = expected;
        // The shadow is the same band moved right and down by the scale, for example 1.25 px at
        // scale 1.25.
        shadow.applyTransform (juce::AffineTransform::translation (c.scale, c.scale));
        EXPECT_TRUE (RecordingGraphicsContext::samePath (fills[0]->path, shadow));
        EXPECT_EQ (fills[1]->fill.colour, juce::Colour (0xffffffff));
        EXPECT_TRUE (RecordingGraphicsContext::samePath (fills[1]->path, expected));
    }
}

TEST_F (DrawValueArcTest, SmallKnobKeepsAboutFourPixelOuterEdge)
{
    // Measured on the drawn band at twelve o'clock: its outer chord is its bounding width.
    for (int size : { 20, 40, 60, 82 })
    {
        const auto fills = draw (size, size, 0.5f, 1.0f);
        ASSERT_EQ (fills.size(), 2u);
        // The chord is size * sin (halfWidth): at 20 px the half width is 0.2 rad, which gives
        // 3.97 px, hence the tolerance.
        EXPECT_NEAR (fills[1]->bounds.getWidth(), 4.0f, 0.05f) << size << " px";
    }
    // Above the limit the angle stays fixed and the edge grows with the knob, here to about 9.6
    // px.
    const auto large = draw (200, 200, 0.5f, 1.0f);
    EXPECT_NEAR (large[1]->bounds.getWidth(), 200.0f * std::sin (0.048f), 0.01f);
}

TEST_F (DrawValueArcTest, EmptyAreaDrawsNothing)
{
    // Either dimension being zero or negative is enough to suppress both fills.
    for (auto [w, h] : { std::pair { 0, 50 }, std::pair { 50, 0 }, std::pair { 0, 0 }, std::pair { -10, 40 } })
        EXPECT_TRUE (draw (w, h, 0.5f, 1.0f).empty()) << w << " x " << h;
}
