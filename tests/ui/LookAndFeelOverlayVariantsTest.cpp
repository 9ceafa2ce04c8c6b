/*
 * Checks four variants of the overlay look with one fixture: symbol glyphs, a check box, and the
 * labels and editors of two text field looks. SetUp gives the four looks the same scale, then the
 * drawing tests go through record and read the shared recorder. record clears that recorder and
 * returns it by reference, so results have to be read before the next call. Font heights are
 * multiplied by s, while the offsets between a check mark and its shadow stay in fixed pixels.
 */
#include "tests/ui/LookTestKit.h"
#include "ui/EmbeddedFonts.h"
#include "ui/LfBubbleTextEditor.h"
#include "ui/LfTextEditor.h"
#include "ui/LookAndFeelOverlayCheckbox.h"
#include "ui/LookAndFeelOverlaySymbol.h"

using namespace looktest;

namespace
{
    struct OverlayVariantsTest : testsupport::GuiTest, ::testing::WithParamInterface<float>
    {
        void SetUp() override { symbol.scale = checkbox.scale = editor.scale = bubble.scale = s; }

        template <typename Paint>
        RecordingGraphicsContext& record (Paint&& paint)
        {
            // Without this, counts checked after a second drawing in the same test would include
            // the first one.
            recorder.clear();
            {
                juce::Graphics g (recorder);
                paint (g);
            }
            return recorder;
        }

        // GoogleTest sets the parameter before it constructs the fixture, so GetParam already
        // works in a member initialiser.
        const float s = GetParam();
        LookAndFeelOverlaySymbol symbol;
        LookAndFeelOverlayCheckbox checkbox;
        LfTextEditor editor;
        LfBubbleTextEditor bubble;
        RecordingGraphicsContext recorder;
    };

    juce::Font icon (float height)
    {
        return juce::Font (getIconTypeface()).withHeight (height);
    }
}

TEST_P (OverlayVariantsTest, ColourTablesAreTheOverlaysWithTheTextFieldValues)
{
    // symbol is held to the table the plain overlay look is tested with, so a colour changed in
    // one of them alone fails; the other three have tables of their own.
    EXPECT_EQ (expectColourTable (symbol, "LookAndFeelOverlay"), 98u);
    EXPECT_EQ (expectColourTable (checkbox, "LookAndFeelOverlayCheckbox"), 98u);
    EXPECT_EQ (expectColourTable (editor, "LfTextEditor"), 98u);
    EXPECT_EQ (expectColourTable (bubble, "LfBubbleTextEditor"), 98u);
}

TEST_P (OverlayVariantsTest, SymbolGlyphSizes)
{
    juce::ToggleButton toggle;
    toggle.setBounds (0, 0, 30, 24);
    // The height depends on the character: 10 for the first three and 11 for the last two, before
    // scaling. A toggle is a single run with no white copy behind it, and it fades to half alpha
    // when disabled.
    for (auto [codepoint, height] : { std::pair { 0xf060, 10.0f }, std::pair { 0xf063, 10.0f }, std::pair { 0xf0d8, 10.0f },
                                      std::pair { 0xf0d7, 11.0f }, std::pair { 0xf013, 11.0f } })
    {
        toggle.setButtonText (juce::String::charToString ((juce::juce_wchar) codepoint));
        for (bool enabled : { true, false })
        {
            toggle.setEnabled (enabled);
            const auto runs = record ([&] (juce::Graphics& g) { symbol.drawToggleButton (g, toggle, false, false); }).glyphRuns();
            ASSERT_EQ (runs.size(), 1u);
            EXPECT_EQ (runs[0].fill.colour, symbol.findColour (juce::TextButton::textColourOffId).withMultipliedAlpha (enabled ? 1.0f : 0.5f));
            EXPECT_TRUE (sameText (runs[0], fittedText (icon (height * s), toggle.getButtonText(), { 1, 4, 28, 16 }, juce::Justification::centred, 2, 0.0f)))
                << std::hex << codepoint;
        }
    }

    juce::TextButton button (juce::String::charToString (0xf0c7));
    button.setBounds (0, 0, 30, 24);
    const auto runs = record ([&] (juce::Graphics& g) { symbol.drawButtonText (g, button, false, false); }).glyphRuns();
    ASSERT_EQ (runs.size(), 2u);
    // Push button text still has two runs; runs[1] is painted last and lies on top.
    EXPECT_FLOAT_EQ (runs[1].height, 11.0f * s);
    EXPECT_EQ (runs[1].typefaceName, "FontAwesome");
}

TEST_P (OverlayVariantsTest, CheckboxIsAButtonShapeWithACheckMark)
{
    juce::ToggleButton toggle ("Always use highest quality");
    toggle.setBounds (0, 0, 240, 20);
    const float side = 15.0f * s;

    for (bool ticked : { false, true })
    {
        // The flags are ticked, enabled, hovered and pressed, in that order; hovering gives the
        // brighter face checked below.
        auto& rec = record ([&] (juce::Graphics& g) { checkbox.drawTickBox (g, toggle, 4, 2, side, side, ticked, true, true, false); });
        const auto fills = rec.fills();
        ASSERT_EQ (fills.size(), 4u); // the button shape at y + 3
        // At 1.0 this is (4, 5, 15, 14): a shape that is not pressed is one pixel shorter than the
        // height asked for.
        EXPECT_EQ (fills[0]->roundedRect->area, juce::Rectangle<float> (4, 5, side, side - 1));
        EXPECT_EQ (fills[3]->fill.gradient.getColour (0), juce::Colour (0xfff9f9f9));

        const auto runs = rec.glyphRuns();
        ASSERT_EQ (runs.size(), ticked ? 2u : 0u);
        if (! ticked)
            continue;
        // Growing the box by 10 * s on each side keeps its centre and leaves the mark room. At 1.0
        // the centre is (11.5, 12.5), the shadow's (13.5, 11.5) and the mark's (12.5, 10.5), so
        // the shadow shows one pixel to the right and below.
        const juce::Rectangle<float> area (4 - 10 * s, 5 - 10 * s, side + 20 * s, side + 20 * s);
        EXPECT_EQ (runs[0].fill.colour, juce::Colour (0x22000000));
        EXPECT_TRUE (sameText (runs[0], plainText (icon (13 * s), juce::String::charToString (0xf00c), area.translated (2, -1), juce::Justification::centred, false)));
        EXPECT_EQ (runs[1].fill.colour, juce::Colour (0xff000000));
        EXPECT_TRUE (sameText (runs[1], plainText (icon (13 * s), juce::String::charToString (0xf00c), area.translated (1, -2), juce::Justification::centred, false)));
    }
}

TEST_P (OverlayVariantsTest, TextFieldLabelsAndEditors)
{
    juce::Label label ("", "Preset name");
    label.setBounds (0, 0, 160, 26);
    // The same 0.5 goes into the expected text, so both looks have to respect the label's own
    // limit for squeezing.
    label.setMinimumHorizontalScale (0.5f);
    label.setColour (juce::Label::textColourId, juce::Colour (0xff336699));
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xfffafafa));
    label.setEnabled (false);
    const auto font = EmbeddedFonts::getRegularFont (15.0f * s);
    const auto expected = fittedText (font, "Preset name", { 0, 0, 160, 26 }, label.getJustificationType(), 1, 0.5f);

    // The editor look keeps the label's colour (half alpha when disabled) over its background; the bubble
    // draws black text over whatever lies behind it. Both frame the label in black.
    struct Case
    {
        juce::ScalableLookAndFeel* look;
        bool background;
        juce::uint32 text;
    };
    for (auto c : { Case { &editor, true, 0x80336699 }, Case { &bubble, false, 0xff000000 } })
    {
        auto& rec = record ([&] (juce::Graphics& g) { c.look->drawLabel (g, label); });
        const auto fills = rec.fills();
        // The frame's four sides, preceded by the background in the editor look, which is why
        // fills.back() is a frame side in both cases.
        ASSERT_EQ (fills.size(), c.background ? 5u : 4u);
        if (c.background)
        {
            EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0xfffafafa));
        }
        EXPECT_EQ (fills.back()->fill.colour, juce::Colour (0xff000000));
        const auto runs = rec.glyphRuns();
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].fill.colour, juce::Colour (c.text));
        EXPECT_TRUE (sameText (runs[0], expected));
        EXPECT_FLOAT_EQ (c.look->getLabelFont (label).getHeight(), 15.0f * s);
    }

    juce::TextEditor text;
    text.setBounds (0, 0, 100, 24);
    // The casts give both pairs the same type, which the braced list needs.
    for (auto [look, colour] : { std::pair { (juce::LookAndFeel*) &editor, 0xffeeeeeeu }, std::pair { (juce::LookAndFeel*) &bubble, 0xffffffffu } })
    {
        auto& rec = record ([&] (juce::Graphics& g) {
            look->fillTextEditorBackground (g, 100, 24, text);
            look->drawTextEditorOutline (g, 100, 24, text);
        });
        const auto fills = rec.fills();
        ASSERT_EQ (fills.size(), 1u); // no outline
        EXPECT_EQ (fills[0]->fill.colour, juce::Colour (colour));
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, OverlayVariantsTest, scales, scaleName);
