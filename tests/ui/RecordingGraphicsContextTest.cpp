/*
 * Draws shapes, a drop shadow and text with known numbers through juce::Graphics and checks what
 * the recorder reports for them. Fills, mask fills and glyph runs come back through separate
 * queries, in the order of drawing. Positions are in device coordinates, so a moved origin is
 * already added in. gtest builds a new fixture, and with it an empty recorder, for each test.
 */
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "ui/EmbeddedFonts.h"

using testsupport::RecordingGraphicsContext;
using Kind = RecordingGraphicsContext::Kind;

namespace
{
    struct RecordingGraphicsContextTest : testsupport::GuiTest
    {
        RecordingGraphicsContext recorder;
    };
}

// Every later drawing test reads geometry through this recorder, so its reading of JUCE's shapes is checked
// against shapes drawn here with known numbers.
TEST_F (RecordingGraphicsContextTest, RecordsShapesAndFillsInDeviceCoordinates)
{
    {
        juce::Graphics g (recorder);
        // Each recorded position below is the drawn one plus (5, 7), gradient points included: (0,
        // 20) becomes (5, 27).
        g.setOrigin (5, 7);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff101010), 20.0f, juce::Colour (0x80202020), 60.0f));
        g.fillRoundedRectangle (10.0f, 20.0f, 30.0f, 40.0f, 6.0f);
        g.setColour (juce::Colour (0xff336699));
        // Must follow setColour, which would replace the whole fill and with it the opacity.
        g.setOpacity (0.3f);
        g.fillRoundedRectangle (0.0f, 0.0f, 30.0f, 8.0f, 6.0f); // corner clamped to half the height
        g.fillEllipse (1.0f, 2.0f, 20.0f, 10.0f);
        g.fillRect (juce::Rectangle<int> (3, 4, 5, 6));
    }

    const auto fills = recorder.fills();
    ASSERT_EQ (fills.size(), 4u);

    ASSERT_TRUE (fills[0]->roundedRect.has_value());
    EXPECT_EQ (fills[0]->roundedRect->area, juce::Rectangle<float> (15.0f, 27.0f, 30.0f, 40.0f));
    EXPECT_FLOAT_EQ (fills[0]->roundedRect->cornerWidth, 6.0f);
    EXPECT_FLOAT_EQ (fills[0]->roundedRect->cornerHeight, 6.0f);
    ASSERT_TRUE (fills[0]->fill.isGradient);
    EXPECT_EQ (fills[0]->fill.gradient.point1, juce::Point<float> (5.0f, 27.0f));
    EXPECT_EQ (fills[0]->fill.gradient.point2, juce::Point<float> (5.0f, 67.0f));
    EXPECT_EQ (fills[0]->fill.gradient.getColour (1), juce::Colour (0x80202020));

    ASSERT_TRUE (fills[1]->roundedRect.has_value());
    EXPECT_FLOAT_EQ (fills[1]->roundedRect->cornerWidth, 6.0f);
    // The limit works on each axis alone: half of 8 is 4 vertically, while the horizontal 6 stays
    // since half of 30 is 15.
    EXPECT_FLOAT_EQ (fills[1]->roundedRect->cornerHeight, 4.0f);
    EXPECT_EQ (fills[1]->fill.colour, juce::Colour (0xff336699).withAlpha (0.3f));
    // An ellipse and a rounded rectangle are both paths with curves, so each must be recognised as
    // its own shape and not as the other.
    EXPECT_FALSE (fills[1]->ellipse.has_value());

    ASSERT_TRUE (fills[2]->ellipse.has_value());
    EXPECT_EQ (*fills[2]->ellipse, juce::Rectangle<float> (6.0f, 9.0f, 20.0f, 10.0f));
    EXPECT_FALSE (fills[2]->roundedRect.has_value());

    EXPECT_EQ (fills[3]->kind, Kind::fillRect);
    EXPECT_EQ (fills[3]->bounds, juce::Rectangle<float> (8.0f, 11.0f, 5.0f, 6.0f));
    EXPECT_EQ (fills[3]->transform, juce::AffineTransform::translation (5.0f, 7.0f));
}

TEST_F (RecordingGraphicsContextTest, DropShadowIsAMaskFillAroundItsShiftedSource)
{
    juce::Path source;
    source.addRoundedRectangle (10.0f, 10.0f, 50.0f, 20.0f, 6.0f);
    {
        juce::Graphics g (recorder);
        juce::DropShadow (juce::Colour (0x26000000), 2, { 1, 3 }).drawForPath (g, source);
    }

    const auto masks = recorder.operationsOfKind (Kind::maskFill);
    ASSERT_EQ (masks.size(), 1u);
    // The source at (10, 10) moves by (1, 3) to (11, 13) and then grows on each side by 3, the
    // blur radius 2 plus one pixel: 50 + 6 = 56 and 20 + 6 = 26.
    EXPECT_EQ (masks[0]->bounds, juce::Rectangle<float> (11.0f - 3.0f, 13.0f - 3.0f, 56.0f, 26.0f));
    EXPECT_EQ (masks[0]->fill.colour, juce::Colour (0x26000000));
    EXPECT_TRUE (masks[0]->image.isValid());
    // Shadows are kept out of fills(), so tests that count fills need not allow for them.
    EXPECT_TRUE (recorder.fills().empty());
}

TEST_F (RecordingGraphicsContextTest, TextBecomesGlyphRunsWithTheRenderingTypeface)
{
    {
        juce::Graphics g (recorder);
        g.setColour (juce::Colours::white);
        g.setFont (EmbeddedFonts::getBoldFont (15.0f));
        g.drawText ("Cut it", 0, 0, 200, 30, juce::Justification::centredLeft, false);
        // A font without a typeface renders in the embedded Regular face the GUI start-up installs.
        g.setFont (juce::Font (12.0f));
        g.drawText ("xy", 0, 40, 200, 30, juce::Justification::centredLeft, false);
    }

    const auto runs = recorder.glyphRuns();
    ASSERT_EQ (runs.size(), 2u);
    // The space leaves no glyph, so text() lacks it, while showsText() accepts the words as they
    // were written.
    EXPECT_EQ (runs[0].text(), "Cutit");
    EXPECT_TRUE (runs[0].showsText ("Cut it"));
    EXPECT_EQ (runs[0].typefaceName, "Open Sans");
    EXPECT_EQ (runs[0].typefaceStyle, "Bold");
    EXPECT_FLOAT_EQ (runs[0].height, 15.0f);
    EXPECT_EQ (runs[0].fill.colour, juce::Colours::white);
    EXPECT_FLOAT_EQ (runs[0].positions[0].x, 0.0f);
    EXPECT_LT (runs[0].positions[0].x, runs[0].positions[1].x);

    EXPECT_EQ (runs[1].typefaceName, "Open Sans");
    EXPECT_EQ (runs[1].typefaceStyle, "Regular");
    EXPECT_EQ (runs[1].text(), "xy");
}
