/*
 * Checks the naked button look and its symbol variant, which paint captions and glyphs without a
 * body, along with the look's labels, combo box arrow and slider text box. The colour test needs
 * no scale and compares the look both with a fixture and with LookAndFeelCustom. The remaining
 * tests run at each scale through the shared fixture, whose record helper returns the fills and
 * glyph runs of a paint call. Several expect fixed pixel sizes, so there the scale must make no
 * difference.
 */
#include "tests/support/ColourTableFixture.h"
#include "tests/ui/LookTestKit.h"
#include "ui/EmbeddedFonts.h"
#include "ui/LookAndFeelNakedButtonSymbol.h"

using namespace looktest;

namespace
{
    using NakedTest = ScaledLookTest<LookAndFeelNakedButton>;
}

TEST (LookAndFeelNakedButton, ColourTableMatchesTheFixtureOverTheCustomOne)
{
    testsupport::startGui();
    const auto expected = testsupport::readColourTable ("LookAndFeelNakedButton");
    const auto& table = LookAndFeelNakedButton::getColourTable();
    ASSERT_EQ (expected.size(), table.size());

    LookAndFeelNakedButton naked;
    LookAndFeelCustom custom;
    // Counts the rows whose colour differs from the main look's. The total ties the two tables
    // together: changing a colour in either one can alter it, even when the fixture for this look
    // still matches.
    int changed = 0;
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = expected[i];
        EXPECT_EQ (table[i].colourId, row.juceColourId()) << "row " << row.row << " " << row.idName;
        EXPECT_EQ (table[i].argb, row.argb) << "row " << row.row << " " << row.idName;
        // Asking the look as well as the table shows that the second set of colours really
        // replaces the first one.
        EXPECT_EQ (naked.findColour (row.juceColourId()).getARGB(), row.argb) << row.idName;
        changed += custom.findColour (row.juceColourId()).getARGB() != row.argb ? 1 : 0;
    }
    EXPECT_EQ (changed, 27);

    // The one id the second table leaves out keeps the main look's value.
    EXPECT_EQ (naked.findColour (juce::Label::textWhenEditingColourId), custom.findColour (juce::Label::textWhenEditingColourId));
}

TEST_P (NakedTest, ButtonIsOnlyARightAlignedCaptionInTheOnColour)
{
    juce::TextButton button ("Side A");
    button.setBounds (0, 0, 120, 30);
    // The two colours are unlike each other, so a caption painted in the off-colour could not pass
    // by accident, even in the states where the button is off.
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff123456));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff654321));

    // The caption's font and area are fixed: margin min(4, round(0.3 h)) = 4.
    const auto expected = fittedText (EmbeddedFonts::getRegularFont (14.0f), "Side A", { 1, 4, 118, 22 }, juce::Justification::right, 2, 0.0f);

    // The expected run is built once, outside this loop, because being on, disabled, highlighted
    // or down must not move or recolour the caption.
    struct State
    {
        bool on, enabled, highlighted, down;
    };
    for (auto state : { State { false, true, false, false }, State { true, true, true, false }, State { false, false, false, true } })
    {
        button.setToggleState (state.on, juce::dontSendNotification);
        button.setEnabled (state.enabled);
        auto& rec = record ([&] (juce::Graphics& g)
        {
            // Red is passed as the background colour so that the call has something to paint; the
            // empty list of fills shows that it is ignored.
            lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, state.highlighted, state.down);
            lookAndFeel.drawButtonText (g, button, state.highlighted, state.down);
        });
        EXPECT_TRUE (rec.fills().empty());
        const auto runs = rec.glyphRuns();
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].fill.colour, juce::Colour (0xff123456));
        EXPECT_TRUE (sameText (runs[0], expected));
    }
}

TEST_P (NakedTest, SymbolButtonGlyphsAreRightAlignedAtAFifthLessThanTheHeight)
{
    LookAndFeelNakedButtonSymbol symbol;
    // The fixture's own look is not the one tested here, so the scale has to be handed to this
    // second look by hand.
    symbol.scale = s;
    juce::TextButton button (juce::String::charToString (0xf0c5));
    button.setBounds (0, 0, 60, 24);

    // The glyph is 20 pixels high on a 24-pixel button at every scale. Its area is inset by 1 at
    // the sides and 4 above and below, which leaves 58 x 16.
    const auto glyphFont = juce::Font (getIconTypeface()).withHeight (20.0f);
    const auto expected = fittedText (glyphFont, button.getButtonText(), { 1, 4, 58, 16 }, juce::Justification::right, 2, 0.0f);

    for (bool highlighted : { false, true })
    {
        const auto runs = record ([&] (juce::Graphics& g) { symbol.drawButtonText (g, button, highlighted, false); }).glyphRuns();
        ASSERT_EQ (runs.size(), 1u);
        // Unlike the plain caption, which keeps the on-colour throughout, the symbol changes to it
        // only when highlighted.
        EXPECT_EQ (runs[0].fill.colour, symbol.findColour (highlighted ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
        EXPECT_EQ (runs[0].typefaceName, "FontAwesome");
        EXPECT_TRUE (sameText (runs[0], expected));
    }
}

TEST_P (NakedTest, ComboBoxDrawsOnlyItsArrowDimmedWhenDisabled)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 100, 24);
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xffffffff));

    for (bool enabled : { true, false })
    {
        box.setEnabled (enabled);
        const auto fills = record ([&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 100, 24, false, 0, 0, 0, 0, box); }).fills();
        ASSERT_EQ (fills.size(), 1u);
        // At scale 1.25 the arrow starts at y = (24 - 5) / 2 = 9.5 and x = 100 - 15 = 85; nothing
        // is rounded to whole pixels.
        const float cy = (24.0f - 4.0f * s) / 2.0f;
        EXPECT_EQ (fills[0]->bounds, juce::Rectangle<float> (100.0f - 12.0f * s, cy, 6.0f * s, 5.0f * s));
        // Half of 255 is rounded to 128 here, while the main look expects 127; 0.15 x 255 gives 38
        // in both.
        EXPECT_EQ (fills[0]->fill.colour.getAlpha(), enabled ? 128 : 38);
    }
}

TEST_P (NakedTest, LabelHasAHalfBlackShadowAndNoBox)
{
    juce::Label label ("", "Pitch");
    label.setBounds (0, 0, 90, 24);
    // An editable label gets a filled box in the main look, so this setting makes the empty list
    // of fills below a real check.
    label.setEditable (true);
    label.setColour (juce::Label::textColourId, juce::Colour (0xffeeddcc));
    const int d = (int) (1.5f * s);
    const auto font = EmbeddedFonts::getBoldFont (15.5f * s);

    for (bool enabled : { true, false })
    {
        label.setEnabled (enabled);
        auto& rec = record ([&] (juce::Graphics& g) { lookAndFeel.drawLabel (g, label); });
        EXPECT_TRUE (rec.fills().empty());
        const auto runs = rec.glyphRuns();
        ASSERT_EQ (runs.size(), 2u);
        EXPECT_EQ (runs[0].fill.colour, juce::Colour (enabled ? 0x80000000 : 0x40000000));
        // The text uses the whole 90 x 24 label with no border taken off, and the shadow is that
        // rectangle moved by d, 1 pixel or, at scale 1.5, 2.
        EXPECT_TRUE (sameText (runs[0], fittedText (font, "Pitch", { d, d, 90, 24 }, label.getJustificationType(), 1, 1.0f)));
        EXPECT_EQ (runs[1].fill.colour, juce::Colour (0xffeeddcc).withMultipliedAlpha (enabled ? 1.0f : 0.5f));
        EXPECT_TRUE (sameText (runs[1], fittedText (font, "Pitch", { 0, 0, 90, 24 }, label.getJustificationType(), 1, 1.0f)));
    }
}

TEST_P (NakedTest, SliderTextBoxIsLightLeftAlignedAndNarrow)
{
    // Two bar styles and a knob are tried because only the horizontal bar gets the see-through
    // box.
    for (auto style : { juce::Slider::LinearBar, juce::Slider::LinearBarVertical, juce::Slider::RotaryHorizontalVerticalDrag })
    {
        juce::Slider slider (style, juce::Slider::TextBoxBelow);
        // The colour is set on the slider, not on the box, so finding it on the box shows that the
        // look passes it on.
        slider.setColour (juce::Label::textColourId, juce::Colour (0xff010203));
        std::unique_ptr<juce::Label> box (lookAndFeel.createSliderTextBox (slider));

        const bool bar = style == juce::Slider::LinearBar;
        // At scale 1 the box is 50 pixels wide against 64 in the main look; at 1.25 it is
        // int(63.125) = 63.
        EXPECT_EQ (box->getWidth(), (int) (50.5f * s));
        EXPECT_EQ (box->getHeight(), (int) (20.5f * s));
        EXPECT_EQ (box->getJustificationType(), juce::Justification::left);
        EXPECT_FLOAT_EQ (box->getFont().getHeight(), 14.0f * s);
        EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colour (0xff010203));
        EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), bar ? juce::Colour (0x00000000) : juce::Colour (0xffffffff));
        // Alpha int(0.7 x 255.996) = 179 over the bar only.
        EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId), juce::Colour (bar ? 0xb3ffffff : 0xffffffff));
        EXPECT_EQ (box->findColour (juce::TextEditor::textColourId), juce::Colour (0xff000000));
        // No editing colours of its own, unlike the main look's box.
        EXPECT_FALSE (box->isColourSpecified (juce::Label::textWhenEditingColourId));
        // isColourSpecified looks at the box alone, whereas findColour would also fall back on the
        // look and so could not tell a missing colour from an inherited one.
        EXPECT_FALSE (box->isColourSpecified (juce::TextEditor::highlightedTextColourId));
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, NakedTest, scales, scaleName);
