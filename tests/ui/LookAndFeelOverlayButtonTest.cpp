/*
 * Records what a look and feel draws for buttons, toggles and labels, and compares the recorded
 * text, colours and fills with expected ones. A test sets up a JUCE component, passes a paint
 * lambda to record, then reads the glyph runs and fills back. Text is expected as two runs: a
 * white copy one pixel lower, then the coloured copy painted over it. The tests run once per entry
 * in scales, and s multiplies the font heights while the text areas stay in unscaled pixels.
 */
#include "tests/ui/LookTestKit.h"
#include "ui/EmbeddedFonts.h"
#include "ui/LookAndFeelBigLabel.h"
#include "ui/LookAndFeelOverlayButton.h"

using namespace looktest;

namespace
{
    using OverlayButtonTest = ScaledLookTest<LookAndFeelOverlayButton>;
}

TEST_P (OverlayButtonTest, ColourTableIsTheToolbarsWithSevenChanges)
{
    EXPECT_EQ (expectColourTable (lookAndFeel, "LookAndFeelOverlayButton"), 98u);
}

TEST_P (OverlayButtonTest, PushButtonIsEmbossedTextThatNoStateChanges)
{
    juce::TextButton button ("Save");
    button.setBounds (0, 0, 90, 26);
    const auto font = EmbeddedFonts::getBoldFont (14.0f * s);
    // The 90 x 26 button less 1 pixel left and right and 4 above and below; these insets do not
    // grow with s.
    const juce::Rectangle<int> text (1, 4, 88, 18);

    const auto draw = [&] (bool highlighted, bool down)
    {
        return record ([&] (juce::Graphics& g) {
                   lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
                   lookAndFeel.drawButtonText (g, button, highlighted, down);
               }).operations();
    };
    // idle is a copy of the operations, so it outlives the second draw further down. The glyph
    // runs come from the recorder itself and have to be read while it still holds the idle
    // drawing.
    const auto idle = draw (false, false);
    ASSERT_FALSE (idle.empty());
    const auto runs = recorder.glyphRuns();
    ASSERT_EQ (runs.size(), 2u);
    EXPECT_EQ (runs[0].fill.colour, juce::Colour (0xffffffff));
    EXPECT_TRUE (sameText (runs[0], fittedText (font, "Save", text.translated (0, 1), juce::Justification::centred, 2, 0.0f)));
    EXPECT_EQ (runs[1].fill.colour, juce::Colour (0xff111111));
    EXPECT_TRUE (sameText (runs[1], fittedText (font, "Save", text, juce::Justification::centred, 2, 0.0f)));
    EXPECT_TRUE (recorder.fills().empty());

    // Disabled, toggled on, hovered and pressed all look exactly like idle.
    button.setEnabled (false);
    button.setToggleState (true, juce::dontSendNotification);
    // The four states are switched together, so a failure does not tell which one changed the
    // look. The size check keeps other[i] in range.
    const auto other = draw (true, true);
    ASSERT_EQ (other.size(), idle.size());
    for (size_t i = 0; i < idle.size(); ++i)
    {
        EXPECT_EQ (other[i].fill.colour, idle[i].fill.colour);
        EXPECT_EQ (other[i].position, idle[i].position);
    }
}

TEST_P (OverlayButtonTest, ToggleIsBlackWhenOnOrHoveredElseGrey)
{
    juce::ToggleButton toggle ("Show help tips");
    toggle.setBounds (0, 0, 200, 24);
    const auto font = EmbeddedFonts::getBoldFont (16.0f * s);
    struct Case
    {
        bool on, highlighted;
        juce::uint32 colour;
    };
    // Either flag alone is enough for black; the text is grey only with both off. No fills are
    // expected, so the state shows in the text colour alone.
    for (auto c : { Case { true, false, 0xff000000 }, Case { false, true, 0xff000000 }, Case { false, false, 0xff999999 } })
    {
        toggle.setToggleState (c.on, juce::dontSendNotification);
        auto& rec = record ([&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, toggle, c.highlighted, false); });
        EXPECT_TRUE (rec.fills().empty());
        const auto runs = rec.glyphRuns();
        ASSERT_EQ (runs.size(), 2u);
        EXPECT_EQ (runs[0].fill.colour, juce::Colour (0xffffffff));
        EXPECT_TRUE (sameText (runs[0], fittedText (font, toggle.getButtonText(), { 0, 1, 200, 24 }, juce::Justification::centredLeft, 10, 0.0f)));
        EXPECT_EQ (runs[1].fill.colour, juce::Colour (c.colour));
        EXPECT_TRUE (sameText (runs[1], fittedText (font, toggle.getButtonText(), { 0, 0, 200, 24 }, juce::Justification::centredLeft, 10, 0.0f)));
    }
}

TEST_P (OverlayButtonTest, LabelsAndTitleAreMovedByTheirBorderAndNeverSqueezed)
{
    LookAndFeelBigLabel big;
    // big is local to this test, so it needs the scale set by hand.
    big.scale = s;
    juce::Label label ("", "Rename instance");
    label.setBounds (0, 0, 220, 40);
    label.setBorderSize ({ 3, 6, 3, 6 });
    label.setColour (juce::Label::textColourId, juce::Colour (0xff334455));
    // Moved by the left border of 6 and the top border of 3 but not shrunk: it ends at x 226 and y
    // 43, past the 220 x 40 label.
    const juce::Rectangle<int> text (6, 3, 220, 40);

    struct Case
    {
        juce::ScalableLookAndFeel* look;
        float height;
        bool enabled;
        juce::uint32 colour;
    };
    // The title keeps its fixed colour when disabled; a label fades, its white line does not.
    for (auto c : { Case { &lookAndFeel, 16.0f, true, 0xff334455 }, Case { &lookAndFeel, 16.0f, false, 0x80334455 },
                    Case { &big, 24.0f, false, 0xff111111 } })
    {
        label.setEnabled (c.enabled);
        auto& rec = record ([&] (juce::Graphics& g) { c.look->drawLabel (g, label); });
        const auto font = EmbeddedFonts::getBoldFont (c.height * s);
        const auto runs = rec.glyphRuns();
        ASSERT_EQ (runs.size(), 2u);
        EXPECT_EQ (runs[0].fill.colour, juce::Colour (0xffffffff));
        EXPECT_TRUE (sameText (runs[0], fittedText (font, label.getText(), text.translated (0, 1), label.getJustificationType(), 1, 1.0f)));
        EXPECT_EQ (runs[1].fill.colour, juce::Colour (c.colour));
        EXPECT_TRUE (sameText (runs[1], fittedText (font, label.getText(), text, label.getJustificationType(), 1, 1.0f)));
    }

    // At 1.25 the title is 30 pixels and button text 17.5.
    if (s == 1.25f)
    {
        EXPECT_FLOAT_EQ (EmbeddedFonts::getBoldFont (24.0f * s).getHeight(), 30.0f);
        EXPECT_FLOAT_EQ (lookAndFeel.getFont().getHeight(), 17.5f);
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, OverlayButtonTest, scales, scaleName);
