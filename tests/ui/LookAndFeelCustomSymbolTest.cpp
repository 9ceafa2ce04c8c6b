/*
 * Checks how LookAndFeelCustomSymbol draws a single icon glyph on buttons, pill-shaped toggles and
 * labels. Each test sets up a component whose text is the cog character, lets record capture one
 * paint call per state, and compares the glyph runs with text laid out in the icon typeface.
 * Toggle tests also check the fills behind the glyph. Components are reused across the cases of a
 * test, so each pass must set every state its case depends on.
 */
#include "tests/ui/LookTestKit.h"
#include "ui/EmbeddedFonts.h"
#include "ui/LookAndFeelCustomSymbol.h"

using namespace looktest;

namespace
{
    using SymbolTest = ScaledLookTest<LookAndFeelCustomSymbol>;

    // The code point lies in Unicode's private use area, so it has no standard picture and depends
    // on the icon typeface. Building it from a number keeps the source free of an unprintable
    // character.
    const juce::String cog = juce::String::charToString (0xf013);

    juce::Font icon (float height)
    {
        return juce::Font (getIconTypeface()).withHeight (height);
    }
}

TEST_P (SymbolTest, ButtonGlyphShadowColourAndPressOffset)
{
    juce::TextButton button (cog);
    button.setBounds (0, 0, 50, 50);
    const auto offColour = lookAndFeel.findColour (juce::TextButton::textColourOffId);
    const auto onColour = lookAndFeel.findColour (juce::TextButton::textColourOnId);

    const int o = (int) (1.5f * s);
    // The area is 46 x 42, 45 x 40 or 44 x 38 at the three scales, from offsets truncated one by
    // one. It is shorter than wide, so the glyph sits above the button's middle.
    const juce::Rectangle<int> area (o, o, 50 - (int) (4.5f * s), 50 - (int) (8.5f * s));
    // The height is capped by the button: 17 at scale 1, but 50 / 2.4 = 20.83 at 1.25 and 1.5,
    // where 17 s would give 21.25 and 25.5.
    const auto font = icon (juce::jmin (50.0f / 2.4f, 17.0f * s));

    struct Case
    {
        const char* name;
        bool on, enabled, highlighted, down;
        bool shadow;
        juce::Colour colour;
    };
    // The shadow goes away on hover only while the button is enabled. Pressing uses the on colour
    // even though the button is not toggled on, so "down" and "on" differ in position, not in
    // colour.
    const Case cases[] = {
        { "idle", false, true, false, false, true, offColour.withAlpha ((juce::uint8) 89) },
        { "hover", false, true, true, false, false, offColour.withAlpha ((juce::uint8) 230) },
        { "hover, disabled", false, false, true, false, true, offColour.withAlpha ((juce::uint8) 230) },
        { "down", false, true, true, true, false, onColour.withAlpha ((juce::uint8) 255) },
        { "on", true, true, false, false, false, onColour.withAlpha ((juce::uint8) 255) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        const auto runs = record ([&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, c.highlighted, c.down); }).glyphRuns();
        ASSERT_EQ (runs.size(), c.shadow ? 2u : 1u);

        // Pressing moves the glyph down by 1, 1 or 2 pixels.
        const auto moved = area.translated (0, c.down ? (int) (1.5f * s) : 0);
        if (c.shadow)
        {
            EXPECT_EQ (runs[0].fill.colour, juce::Colour (0x26000000));
            EXPECT_TRUE (sameText (runs[0], fittedText (font, cog, moved.translated (1, 1), juce::Justification::centred, 2, 0.0f)));
        }
        EXPECT_EQ (runs.back().fill.colour, c.colour);
        EXPECT_TRUE (sameText (runs.back(), fittedText (font, cog, moved, juce::Justification::centred, 2, 0.0f)));
    }
}

TEST_P (SymbolTest, PillToggleLayersEmbossAndTransparentOnColour)
{
    juce::ToggleButton button (cog);
    button.setBounds (0, 0, 60, 24);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff404040));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff202020));

    struct Case
    {
        const char* name;
        juce::uint32 onColour;
        bool toggled, enabled, highlighted, down;
        bool outline;
        juce::Colour body;
        float glyphHeight;
        juce::Colour emboss, text;
    };
    const juce::Colour on (0xff8bb9e7), off (0xff404040);
    // The on-colour decides about the outline even when the toggle is off. Disabled, an alpha of 2
    // x 0.2 = 0.4 becomes 0, so the outline goes and the glyph grows from 12 to 15. Disabling also
    // multiplies the emboss by 0.2: 0x80 becomes 0x1a and 0x33 becomes 0x0a. With hover and down
    // both set, down wins and the body gets darker.
    const Case cases[] = {
        // White text embosses in black x 0.2, dark text in white x 0.5; disabled text at 255 x 0.3 = 76.5, to even 76.
        { "off", 0xff8bb9e7, false, true, false, false, true, off, 12.0f, juce::Colour (0x33000000), juce::Colour (0xffffffff) },
        { "on, hover", 0xff8bb9e7, true, true, true, false, true, on.brighter (0.2f), 12.0f, juce::Colour (0x80ffffff),
          juce::Colour (0xff202020) },
        { "on, down", 0xff8bb9e7, true, true, true, true, true, on.darker (0.2f), 12.0f, juce::Colour (0x80ffffff), juce::Colour (0xff202020) },
        { "on, disabled", 0xff8bb9e7, true, false, false, false, true, on.withAlpha ((juce::uint8) 51), 12.0f, juce::Colour (0x1affffff),
          juce::Colour (0x4c202020) },
        // An on-colour that x 0.2 rounds to nothing loses the outline only when disabled.
        { "faint on-colour", 0x028bb9e7, false, true, false, false, true, off, 12.0f, juce::Colour (0x33000000), juce::Colour (0xffffffff) },
        { "faint on-colour, disabled", 0x028bb9e7, false, false, false, false, false, off.withAlpha ((juce::uint8) 51), 15.0f,
          juce::Colour (0x0a000000), juce::Colour (0x4cffffff) },
        { "transparent on-colour", 0x00000000, true, true, false, false, false, juce::Colour (0x00000000), 15.0f, juce::Colour (0x80ffffff),
          juce::Colour (0xff202020) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The three other colours are set once, but the on-colour varies from case to case and
        // must be set before drawing.
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (c.onColour));
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        auto& rec = record ([&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, button, c.highlighted, c.down); });

        const auto fills = rec.fills();
        ASSERT_EQ (fills.size(), c.outline ? 3u : 2u);
        // The rim and body are drawn even when the body is fully transparent, and without an
        // outline they move up one place in the list.
        const size_t rim = c.outline ? 1 : 0;
        if (c.outline)
        {
            EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0x4c000000));
            EXPECT_EQ (fills[0]->roundedRect->area, juce::Rectangle<float> (0, 0, 60, 24));
        }
        EXPECT_EQ (fills[rim]->roundedRect->area, juce::Rectangle<float> (1, 1, 58, 22));
        // The rim is derived from the body colour in its final state, after hover, press or
        // disabling has been applied.
        EXPECT_EQ (fills[rim]->fill.colour, c.body.brighter (0.1f));
        EXPECT_EQ (fills[rim + 1]->roundedRect->area, juce::Rectangle<float> (2, 2, 56, 20));
        EXPECT_FLOAT_EQ (fills[rim + 1]->roundedRect->cornerHeight, 10.0f); // corner 12, clamped to half the height
        EXPECT_EQ (fills[rim + 1]->fill.colour, c.body);

        const auto runs = rec.glyphRuns();
        ASSERT_EQ (runs.size(), 2u);
        EXPECT_EQ (runs[0].fill.colour, c.emboss);
        EXPECT_EQ (runs[1].fill.colour, c.text);
        // The emboss is the same glyph one pixel lower and is drawn first, so just its lower edge
        // shows beneath the text. Neither the font height nor the areas contain s.
        EXPECT_TRUE (sameText (runs[0], fittedText (icon (c.glyphHeight), cog, { 1, 1, 58, 24 }, juce::Justification::centred, 2, 0.0f)));
        EXPECT_TRUE (sameText (runs[1], fittedText (icon (c.glyphHeight), cog, { 1, 0, 58, 24 }, juce::Justification::centred, 2, 0.0f)));
    }
}

TEST_P (SymbolTest, LabelGlyphFillsTheHeightInsideTheLeftBorder)
{
    juce::Label label ("", cog);
    label.setBounds (0, 0, 40, 30);
    label.setBorderSize ({ 1, 3, 1, 3 });
    label.setColour (juce::Label::textColourId, juce::Colour (0xffabcdef));
    // The left and right borders narrow the area to 40 - 6 = 34, but the top and bottom borders
    // are ignored. The glyph is 26, 25 or 24 high in an area of 28, 27 or 27. One expectation
    // serves both passes, since disabling only halves the alpha.
    const auto expected = plainText (icon (30.0f - 4.0f * s), cog, { 3.0f, 0.0f, 34.0f, (float) (30 - (int) (2.5f * s)) },
                                     label.getJustificationType(), true);

    for (bool enabled : { true, false })
    {
        label.setEnabled (enabled);
        auto& rec = record ([&] (juce::Graphics& g) { lookAndFeel.drawLabel (g, label); });
        EXPECT_TRUE (rec.fills().empty());
        const auto runs = rec.glyphRuns();
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].fill.colour, juce::Colour (enabled ? 0xffabcdef : 0x80abcdef));
        EXPECT_TRUE (sameText (runs[0], expected));
    }
    EXPECT_EQ (lookAndFeel.getLabelFont (label).getTypefacePtr(), getIconTypeface());
    // The label font reports 14 whatever the label's height; the drawn size comes from the height
    // instead.
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 14.0f);
}

INSTANTIATE_TEST_SUITE_P (Scales, SymbolTest, scales, scaleName);
