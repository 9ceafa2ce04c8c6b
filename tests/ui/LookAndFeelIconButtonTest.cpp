/*
 * Checks the icon buttons in two parts: where the shared button code places icon, caption and
 * shadow, and how the disc and microscope pictograms fill the area they are given. The placement
 * tests replace the pictogram by a plain rectangle, so that the recorded fill is the icon box
 * itself. The pictogram tests call drawIcon directly, first into a recorder to compare outlines
 * and then into an image to probe single pixels.
 */
#include "tests/ui/LookTestKit.h"
#include "ui/EmbeddedFonts.h"
#include "ui/LookAndFeelDiscIconButton.h"
#include "ui/LookAndFeelMicroscopeIconButton.h"

using namespace looktest;

namespace
{
    /** Shows each icon box as a filled rectangle, in the colour drawIcon is given. */
    struct BoxIcon : LookAndFeelIconButton
    {
        // Setting no colour here matters: the fill then shows the colour the caller had selected,
        // which the test compares for the shadow and for the icon.
        void drawIcon (juce::Graphics& g, juce::Rectangle<int> area) override { g.fillRect (area); }
    };

    using IconButtonTest = ScaledLookTest<BoxIcon>;
}

TEST_P (IconButtonTest, IconBoxesCaptionAndShadowAt40Pixels)
{
    struct Boxes
    {
        juce::Rectangle<float> main, shadow;
    };
    // inset int(9.5 s), side 40 - 2 inset; main (e, e, side - int(8.5 s), side - int(6.5 s)), shadow one pixel
    // lower and right and side - int(4.5 s) high.
    const Boxes boxes[] = { { { 9, 9, 14, 16 }, { 10, 10, 14, 18 } },
                            { { 11, 11, 8, 10 }, { 12, 12, 8, 13 } },
                            { { 14, 14, 0, 3 }, { 15, 15, 0, 6 } } };
    // At scale 1.25 the inset is int(11.875) = 11 and the side 18, so the main box is 18 - 10 = 8
    // wide and 18 - 8 = 10 high. At 1.5 the width comes down to 0, and the paint must still record
    // its fill.
    const auto& expected = boxes[s == 1.0f ? 0 : s == 1.25f ? 1 : 2];

    juce::TextButton button ("Inspect");
    button.setBounds (0, 0, 160, 40);
    const auto font = EmbeddedFonts::getBoldFont (15.0f * s);
    // Each term is truncated on its own, and merging them would change the result: at scale 1.5
    // the left edge is 2 + 60 = 62, whereas int(42 x 1.5) would be 63. At scale 1 the caption area
    // is (41, 1, 124, 32).
    const juce::Rectangle<int> caption ((int) (1.5f * s) + (int) (40.5f * s), (int) (1.5f * s), 160 - (int) (36.5f * s), 40 - (int) (8.5f * s));
    const auto offColour = lookAndFeel.findColour (juce::TextButton::textColourOffId);

    // Idle: shadow icon and caption in black at alpha 38, then icon and caption in the off-colour at 89.
    auto& idle = record ([&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, false, false); });
    auto fills = idle.fills();
    // The shadow has to be painted first, or it would cover the icon; the indices below rely on
    // that order.
    ASSERT_EQ (fills.size(), 2u);
    EXPECT_EQ (fills[0]->bounds, expected.shadow);
    EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0x26000000));
    EXPECT_EQ (fills[1]->bounds, expected.main);
    EXPECT_EQ (fills[1]->fill.colour, offColour.withAlpha ((juce::uint8) 89));
    auto runs = idle.glyphRuns();
    ASSERT_EQ (runs.size(), 2u);
    // The expected run is laid out by the same fitting rules, up to two lines and no lower limit
    // on squeezing, so the comparison does not depend on hard-coded glyph positions.
    EXPECT_TRUE (sameText (runs[0], fittedText (font, "Inspect", caption.translated (1, 1), juce::Justification::left, 2, 0.0f)));
    EXPECT_TRUE (sameText (runs[1], fittedText (font, "Inspect", caption, juce::Justification::left, 2, 0.0f)));
    EXPECT_EQ (runs[1].fill.colour, offColour.withAlpha ((juce::uint8) 89));

    // Down: no shadow, everything int(1.5 s) lower, in the on-colour.
    auto& down = record ([&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, true, true); });
    // Truncation makes the shift 1 pixel at scales 1 and 1.25 and 2 pixels at 1.5. It is kept as a
    // float for the icon's bounds and cast back for the caption's integer rectangle.
    const float dy = (float) (int) (1.5f * s);
    fills = down.fills();
    ASSERT_EQ (fills.size(), 1u);
    EXPECT_EQ (fills[0]->bounds, expected.main.translated (0, dy));
    EXPECT_EQ (fills[0]->fill.colour, lookAndFeel.findColour (juce::TextButton::textColourOnId));
    runs = down.glyphRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_TRUE (sameText (runs[0], fittedText (font, "Inspect", caption.translated (0, (int) dy), juce::Justification::left, 2, 0.0f)));
}

INSTANTIATE_TEST_SUITE_P (Scales, IconButtonTest, scales, scaleName);

// A plain TEST has no GUI fixture behind it, so it starts JUCE's GUI itself before any look is
// created.
TEST (IconButtonPictograms, FitTheirBoxCentredWithProportionsKept)
{
    testsupport::startGui();
    LookAndFeelDiscIconButton disc;
    LookAndFeelMicroscopeIconButton microscope;
    // Pairing each look with its own source path lets one loop compare what was drawn with the
    // outline it came from.
    const std::pair<LookAndFeelIconButton*, const juce::Path*> icons[] = { { &disc, &LookAndFeelDiscIconButton::getIcon() },
                                                                            { &microscope, &LookAndFeelMicroscopeIconButton::getIcon() } };

    for (auto [lookAndFeel, path] : icons)
    {
        const auto own = path->getBounds();
        // One area is wider than high and the other higher than wide, so fitting to just one fixed
        // dimension would not pass both.
        for (auto area : { juce::Rectangle<int> (10, 20, 60, 30), juce::Rectangle<int> (5, 5, 12, 40) })
        {
            RecordingGraphicsContext recorder;
            {
                juce::Graphics g (recorder);
                g.setColour (juce::Colour (0xff336699));
                lookAndFeel->drawIcon (g, area);
            }
            const auto fills = recorder.fills();
            ASSERT_EQ (fills.size(), 1u);
            const auto drawn = fills[0]->bounds;
            EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0xff336699));
            EXPECT_NEAR (drawn.getWidth() / drawn.getHeight(), own.getWidth() / own.getHeight(), 1.0e-3);
            EXPECT_NEAR (drawn.getCentreX(), area.toFloat().getCentreX(), 1.0e-3);
            EXPECT_NEAR (drawn.getCentreY(), area.toFloat().getCentreY(), 1.0e-3);
            // The small margin absorbs float rounding where the icon touches the edge of its area.
            EXPECT_TRUE (area.toFloat().expanded (1.0e-3f).contains (drawn));
            // The larger of the two ratios must be 1, meaning that the icon reaches the full width
            // or the full height. Without this check a tiny icon with the right centre and
            // proportions would pass.
            EXPECT_NEAR (juce::jmax (drawn.getWidth() / (float) area.getWidth(), drawn.getHeight() / (float) area.getHeight()), 1.0f, 1.0e-3);
        }
    }
}

TEST (IconButtonPictograms, RecordHasItsCentreHoleAndMicroscopeItsFoot)
{
    testsupport::startGui();
    // The image starts out fully transparent, so the alpha of a pixel tells whether the icon
    // covers it.
    const auto render = [] (LookAndFeelIconButton& lookAndFeel)
    {
        juce::Image image (juce::Image::ARGB, 110, 110, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        lookAndFeel.drawIcon (g, { 0, 0, 110, 110 });
        return image;
    };
    // The limit lies below 255 to allow for antialiasing, but high enough that a faintly touched
    // edge pixel does not count as covered.
    const auto opaque = [] (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha() > 200; };

    LookAndFeelDiscIconButton disc;
    const auto record = render (disc);
    // The centre of the 110-pixel image is (55, 55). The probes lie 12 pixels right of it, 50
    // pixels above it, still inside the radius of 55, and near the corner, about 75 pixels away.
    EXPECT_FALSE (opaque (record, 55, 55)) << "centre hole";
    EXPECT_TRUE (opaque (record, 55 + 12, 55)) << "label";
    EXPECT_TRUE (opaque (record, 55, 5)) << "grooves";
    EXPECT_FALSE (opaque (record, 2, 2)) << "outside the disc";

    LookAndFeelMicroscopeIconButton microscope;
    const auto picture = render (microscope);
    EXPECT_TRUE (opaque (picture, 55, 105)) << "foot";
    EXPECT_FALSE (opaque (picture, 105, 5)) << "empty top-right corner";
}
