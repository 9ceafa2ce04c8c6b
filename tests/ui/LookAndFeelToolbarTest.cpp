/*
 * Paints toolbar controls into a recording graphics context and compares the recorded fills and
 * glyph runs with expected numbers. Each test runs at the UI scales 1, 1.25 and 1.5, with s as the
 * current one and lookAndFeel already set to it. record() clears and returns one shared recorder,
 * so a result must be read or copied out before the next paint. Text is compared with a reference
 * drawing of the same words in the expected rectangle, so JUCE's own layout sets the glyph
 * positions.
 */
#include "tests/ui/LookTestKit.h"
#include "ui/EmbeddedFonts.h"
#include "ui/LookAndFeelToolbarBA.h"
#include "ui/LookAndFeelToolbarSymbol.h"

using namespace looktest;

namespace
{
    using ToolbarTest = ScaledLookTest<LookAndFeelToolbar>;
    using Rect = juce::Rectangle<float>;

    // One gradient layer of a button body, held by value so that layers of several paints can be
    // compared after the recorder has been cleared. y1 and y2 are where the gradient starts and
    // ends.
    struct Layer
    {
        Rect area;
        juce::Colour top, bottom;
        float y1, y2;
        float opacity;
        float corner;
    };

    // Keeps just the rounded rectangles filled with a gradient, in paint order, so other fills do
    // not disturb the layer count. A layer painted in a flat colour would be missing here and show
    // up as a wrong size.
    std::vector<Layer> layersOf (const RecordingGraphicsContext& recorder)
    {
        std::vector<Layer> layers;
        for (auto* op : recorder.fills())
            if (op->roundedRect && op->fill.isGradient)
                layers.push_back ({ op->roundedRect->area, op->fill.gradient.getColour (0), op->fill.gradient.getColour (1),
                                    op->fill.gradient.point1.y, op->fill.gradient.point2.y, op->fill.opacity, op->roundedRect->cornerWidth });
        return layers;
    }

    float brightness (juce::Colour c)
    {
        return c.getBrightness();
    }
}

TEST_P (ToolbarTest, ColourTablesAreV2sExceptTheirOwnValues)
{
    EXPECT_EQ (expectColourTable (lookAndFeel, "LookAndFeelToolbar"), 98u);
    const auto& table = LookAndFeelToolbar::getColourTable();
    const auto rows = testsupport::readColourTable ("LookAndFeelToolbar");
    ASSERT_EQ (rows.size(), table.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ (table[i].colourId, rows[i].juceColourId()) << "row " << i;

    // Outside the list JUCE's V4 scheme stays.
    EXPECT_EQ (lookAndFeel.findColour (juce::ToggleButton::tickColourId), juce::LookAndFeel_V4().findColour (juce::ToggleButton::tickColourId));
}

TEST_P (ToolbarTest, ButtonShapeLayersPressedAndDisabled)
{
    const juce::Colour base (0xff6a7a8a);
    const auto draw = [&] (bool down, bool enabled)
    {
        return layersOf (record ([&] (juce::Graphics& g) { lookAndFeel.drawToolbarButtonShape (g, 5.0f, 7.0f, 60.0f, 24.0f, down, enabled, base); }));
    };

    // Rectangles offset by x and y, gradient points absolute.
    const auto up = draw (false, true);
    ASSERT_EQ (up.size(), 3u);
    // The empty colours are not compared; the factors below cover them. With the button at (5, 7)
    // the last layer starts at (7, 9), an inset of 2, while its gradient still starts at y = 2.
    // Just the corner follows the scale.
    const Layer expected[] = { { { 6, 8, 58, 23 }, {}, {}, 1, 23, 1, 0 }, { { 6, 8, 56, 22 }, {}, {}, 1, 21, 1, 0 }, { { 7, 9, 56, 21 }, {}, {}, 2, 21, 1, 0 } };
    // The largest channel of base is 0x8a, which is 138, so the first layer's top is expected near
    // 138 * 0.52 = 72 and its bottom near 138 * 0.24 = 33.
    const float topFactor[] = { 0.52f, 1.0f, 0.64f }, bottomFactor[] = { 0.24f, 0.7f, 0.32f };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (up[i].area, expected[i].area) << "layer " << i;
        EXPECT_FLOAT_EQ (up[i].corner, 2.0f * s);
        EXPECT_FLOAT_EQ (up[i].y1, expected[i].y1);
        EXPECT_FLOAT_EQ (up[i].y2, expected[i].y2);
        EXPECT_NEAR (brightness (up[i].top), brightness (base) * topFactor[i], 1.0f / 255) << "layer " << i;
        EXPECT_NEAR (brightness (up[i].bottom), brightness (base) * bottomFactor[i], 1.0f / 255) << "layer " << i;
    }

    // Pressed: every layer 0.7 x as bright. Disabled: the rim at half alpha, the rest at half brightness.
    const auto down = draw (true, true);
    const auto disabled = draw (false, false);
    ASSERT_EQ (down.size(), 3u);
    ASSERT_EQ (disabled.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (down[i].area, up[i].area);
        EXPECT_NEAR (brightness (down[i].top), 0.7f * brightness (up[i].top), 1.0f / 255) << "layer " << i;
        EXPECT_NEAR (brightness (down[i].bottom), 0.7f * brightness (up[i].bottom), 1.0f / 255) << "layer " << i;
    }
    // Half of alpha 255 is 127.5, rounded to 128. The top of the rim keeps its colour and fades,
    // while its bottom is checked for halved brightness instead.
    EXPECT_EQ (disabled[0].top, up[0].top.withAlpha ((juce::uint8) 128));
    EXPECT_NEAR (brightness (disabled[0].bottom), 0.5f * brightness (up[0].bottom), 1.0f / 255);
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_NEAR (brightness (disabled[i].top), 0.5f * brightness (up[i].top), 1.0f / 255) << "layer " << i;
        EXPECT_NEAR (brightness (disabled[i].bottom), 0.5f * brightness (up[i].bottom), 1.0f / 255) << "layer " << i;
        EXPECT_EQ (disabled[i].top.getAlpha(), 255);
    }
}

TEST_P (ToolbarTest, ButtonBodyIgnoresToggleAndHighlightAndTogglesPressWhenOn)
{
    juce::TextButton button ("Undo");
    button.setBounds (0, 0, 50, 24);
    const auto body = [&] (bool on, bool highlighted, bool down)
    {
        button.setToggleState (on, juce::dontSendNotification);
        return layersOf (record ([&] (juce::Graphics& g) { lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, highlighted, down); }));
    };
    const auto idle = body (false, false, false);
    const auto onHover = body (true, true, false);
    const auto down = body (false, false, true);
    ASSERT_EQ (idle.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (onHover[i].top, idle[i].top);
        EXPECT_NE (down[i].top, idle[i].top);
    }

    // A toggle that is on looks pressed; a disabled one is drawn at half opacity with its text at a quarter.
    juce::ToggleButton toggle ("Bypass");
    toggle.setBounds (0, 0, 60, 24);
    toggle.setToggleState (true, juce::dontSendNotification);
    auto& on = record ([&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, toggle, false, false); });
    const auto onLayers = layersOf (on);
    ASSERT_EQ (onLayers.size(), 3u);
    EXPECT_EQ (onLayers[1].top, down[1].top);

    toggle.setEnabled (false);
    // on and off refer to the same recorder, so this paint replaces what on showed; onLayers had
    // to be taken before it.
    auto& off = record ([&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, toggle, false, false); });
    for (const auto& layer : layersOf (off))
        EXPECT_NEAR (layer.opacity, 0.5f, 1.0f / 255); // JUCE keeps the opacity as an alpha byte
    const auto runs = off.glyphRuns();
    ASSERT_EQ (runs.size(), 2u);
    // Alpha 0x2a is 42, half of the 0x55 of an enabled label's dark pass, and 0x40 is 64, a
    // quarter of 255 rounded up from 63.75.
    EXPECT_EQ (runs[0].fill.colour, juce::Colour (0x2a000000));
    EXPECT_EQ (runs[1].fill.colour, juce::Colour (0x40ffffff));
    EXPECT_FLOAT_EQ (runs[1].height, 14.0f * s);
}

TEST_P (ToolbarTest, ABLettersSitOffCentreWithTheActiveOneBright)
{
    LookAndFeelToolbarAB ab;
    LookAndFeelToolbarBA ba;
    ab.scale = ba.scale = s;
    juce::ToggleButton button ("A/B");
    button.setBounds (0, 0, 48, 24);
    button.setToggleState (true, juce::dontSendNotification);

    // The shift of each letter from the centre is 5 * s rounded: 6.25 gives 6 and 7.5 gives 8.
    // Comparing with == works because binary floats hold these scales exactly.
    const int d = s == 1.0f ? 5 : s == 1.25f ? 6 : 8;
    const int t = 4;
    const auto font = juce::Font (14.0f * s);

    struct Letter
    {
        const char* text;
        int x, y;
        juce::uint32 colour;
    };
    // Each letter is a dark pass followed by the letter itself. At scale 1 the 46 wide boxes start
    // at -4 and 6, so A and B are centred on 19 and 29, 5 to either side of the button's middle.
    // With the toggle on, AB brightens A and BA brightens B. BA's dark A lies straight below its
    // letter, without the step to the right of the other dark passes.
    const Letter abLetters[] = { { "A", 2 - d, t + 1, 0x55000000 }, { "A", 1 - d, t, 0xffffffff }, { "B", 2 + d, t + 1, 0x55000000 }, { "B", 1 + d, t, 0x7fffffff } };
    const Letter baLetters[] = { { "A", 1 - d, t + 1, 0x55000000 }, { "A", 1 - d, t, 0x7fffffff }, { "B", 2 + d, t + 1, 0x55000000 }, { "B", 1 + d, t, 0xffffffff } };

    for (auto [look, letters] : { std::pair { (LookAndFeelToolbar*) &ab, abLetters }, std::pair { (LookAndFeelToolbar*) &ba, baLetters } })
    {
        // The toggle state does not press the body.
        const auto released = layersOf (record ([&] (juce::Graphics& g) {
            look->drawToolbarButtonShape (g, 0, 0, 48, 24, false, true, look->findColour (juce::TextButton::buttonColourId));
        }));
        auto& rec = record ([&] (juce::Graphics& g) { look->drawToggleButton (g, button, false, false); });
        EXPECT_EQ (layersOf (rec)[1].top, released[1].top);
        const auto runs = rec.glyphRuns();
        ASSERT_EQ (runs.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            const auto& l = letters[i];
            EXPECT_EQ (runs[i].fill.colour, juce::Colour (l.colour)) << "letter " << i;
            EXPECT_TRUE (sameText (runs[i], fittedText (runs[i].font, l.text, { l.x, l.y, 46, 24 - 2 * t }, juce::Justification::centred, 2, 0.0f)))
                << "letter " << i;
        }
        EXPECT_FLOAT_EQ (runs[0].height, font.getHeight());
    }
}

TEST_P (ToolbarTest, SymbolGlyphHeightsByCodePoint)
{
    LookAndFeelToolbarSymbol symbol;
    symbol.scale = s;
    const std::pair<int, float> cases[] = { { 0xf060, 10.0f }, { 0xf061, 10.0f }, { 0xf0d8, 10.0f }, { 0xf004, 10.0f },
                                            { 0xf0d7, 12.4f }, { 0xf013, 12.4f }, { 0xf27e, 13.0f } };
    for (auto [codepoint, height] : cases)
    {
        juce::ToggleButton button (juce::String::charToString ((juce::juce_wchar) codepoint));
        button.setBounds (0, 0, 30, 24);
        const auto runs = record ([&] (juce::Graphics& g) { symbol.drawToggleButton (g, button, false, false); }).glyphRuns();
        ASSERT_EQ (runs.size(), 2u);
        EXPECT_FLOAT_EQ (runs[1].height, height * s) << std::hex << codepoint;
        EXPECT_EQ (runs[1].typefaceName, "FontAwesome");
        EXPECT_EQ (runs[0].fill.colour, juce::Colour (0x99000000));
        EXPECT_TRUE (sameText (runs[1], fittedText (runs[1].font, button.getButtonText(), { 1, 4, 28, 16 }, juce::Justification::centred, 2, 0.0f)));
    }
}

TEST_P (ToolbarTest, TooltipAlwaysBelowRightOfTheMouse)
{
    const juce::String tip = "Loads the previous preset";
    const auto layout = lookAndFeel.layoutTooltipText (tip, juce::Colours::black);
    // The casts drop the fraction: the offset is 10, 13 or 15 for the three scales, and the width
    // margin 16, 20 or 24.
    const int o = (int) (10.5f * s);
    const juce::Rectangle<int> size (0, 0, (int) layout.getWidth() + (int) (16.5f * s), (int) layout.getHeight() + (int) (8.5f * s));
    // At (395, 295) the tooltip starts beyond the 400 x 300 area, at (405, 305) for scale 1, so
    // this pins that the bounds are neither moved back inside nor flipped to the other side of the
    // mouse.
    for (auto mouse : { juce::Point<int> (40, 30), juce::Point<int> (395, 295) })
        EXPECT_EQ (lookAndFeel.getTooltipBounds (tip, mouse, { 0, 0, 400, 300 }), size + mouse + juce::Point<int> (o, o));
    EXPECT_EQ (layout.getNumLines(), 1);
}

TEST_P (ToolbarTest, PopupMenuSizesSeparatorAndComboBoxColourHandOver)
{
    int w = 0, h = 0;
    lookAndFeel.getIdealPopupMenuItemSize ("Load", false, 30, w, h);
    // std::lrint rounds ties to even by default: 31.5 at scale 1.5 gives 32, and 26.25 gives 26.
    EXPECT_EQ (h, (int) std::lrint (21.0f * s));
    // A separator takes half the standard height, 15 of 30, and falls back to 10 when the standard
    // height is 0. Neither follows the scale.
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 30, w, h);
    EXPECT_EQ (h, 15);
    EXPECT_EQ (w, 50);
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (h, 10);

    // The margin is 15, 19 or 23, so the two lines are 90, 82 or 74 wide. The dark line lies
    // directly above the light one.
    const int m = (int) (15.5f * s);
    const auto fills = record ([&] (juce::Graphics& g) { lookAndFeel.drawPopupMenuItem (g, { 0, 0, 120, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr); }).fills();
    ASSERT_EQ (fills.size(), 2u);
    EXPECT_EQ (fills[0]->bounds, Rect ((float) m, 4, (float) (120 - 2 * m), 1));
    EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0x33000000));
    EXPECT_EQ (fills[1]->bounds, Rect ((float) m, 5, (float) (120 - 2 * m), 1));
    EXPECT_EQ (fills[1]->fill.colour, juce::Colour (0x22ffffff));

    // Painting a combo box hands its popup background to the look, and the box never looks pressed.
    juce::ComboBox box;
    box.setBounds (0, 0, 100, 24);
    box.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff102030));
    const auto released = layersOf (record ([&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 100, 24, false, 0, 0, 0, 0, box); }));
    const auto pressed = layersOf (record ([&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 100, 24, true, 0, 0, 0, 0, box); }));
    ASSERT_EQ (released.size(), 3u);
    EXPECT_EQ (pressed[2].top, released[2].top);
    // Painting changes the look itself, so the colour stays in it after drawComboBox returns and
    // this check must come after the paint.
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff102030));

    juce::Label text;
    lookAndFeel.positionComboBoxText (box, text);
    EXPECT_EQ (text.getBounds(), juce::Rectangle<int> ((int) (6.5f * s), 1, 100 - (int) (12.5f * s), 22));
}

TEST_P (ToolbarTest, LabelIsTextOverItsBackgroundWithADarkPassUnderneath)
{
    juce::Label label ("", "Preset 12");
    label.setBounds (0, 0, 120, 40);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff202020));
    const auto font = EmbeddedFonts::getRegularFont (14.0f * s);
    // As many whole lines as fit the height of 40: 2 at font heights 14 and 17.5, 1 at 21. jmax
    // keeps one line for a label lower than its font.
    const int lines = juce::jmax (1, (int) (40.0f / font.getHeight()));

    for (bool enabled : { true, false })
    {
        label.setEnabled (enabled);
        auto& rec = record ([&] (juce::Graphics& g) { lookAndFeel.drawLabel (g, label); });
        const auto fills = rec.fills();
        ASSERT_EQ (fills.size(), 1u);
        EXPECT_EQ (fills[0]->bounds, Rect (0, 0, 120, 40));
        EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0xff202020));
        const auto runs = rec.glyphRuns();
        ASSERT_EQ (runs.size(), 2u);
        EXPECT_EQ (runs[0].fill.colour, juce::Colour (enabled ? 0x55000000 : 0x2a000000)); // 42.5 to even
        EXPECT_EQ (runs[1].fill.colour, juce::Colour (enabled ? 0xffffffff : 0x80ffffff));
        const auto expected = fittedText (font, "Preset 12", { 0, 0, 120, 40 }, label.getJustificationType(), lines, label.getMinimumHorizontalScale());
        // Both passes must match the same reference, so the dark text lies exactly under the light
        // one with no offset.
        EXPECT_TRUE (sameText (runs[0], expected));
        EXPECT_TRUE (sameText (runs[1], expected));
    }

    juce::ToggleButton toggle ("Sync");
    for (auto [height, extra] : { std::pair { 20, 28 }, std::pair { 30, 32 } })
    {
        // The starting width of 10 is to be replaced. Height 20 gives a font of 12, while height
        // 30 would give 18 and is capped at 13.
        toggle.setSize (10, height);
        lookAndFeel.changeToggleButtonWidthToFitText (toggle);
        EXPECT_EQ (toggle.getWidth(), (int) std::ceil (juce::Font (juce::jmin (13.0f, 0.6f * (float) height)).getStringWidthFloat ("Sync")) + extra);
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, ToolbarTest, scales, scaleName);
