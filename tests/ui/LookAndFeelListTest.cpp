/*
 * Checks LookAndFeelList: toggle rows, labels, combo boxes and slider text boxes, at each scale of
 * the suite. The fixture supplies the look, the scale s and a record helper that returns what a
 * paint call drew. Component sizes stay fixed while s changes, so the expected rectangles show
 * which measures follow the scale and where they are truncated.
 */
#include "tests/ui/LookTestKit.h"
#include "ui/EmbeddedFonts.h"
#include "ui/LookAndFeelList.h"

using namespace looktest;

namespace
{
    using ListTest = ScaledLookTest<LookAndFeelList>;
}

TEST_P (ListTest, CheckAndRadioRows)
{
    const int h = 30;
    const float b = 20.0f * s;
    // The 20.5 s is truncated before the division, which then drops any remainder: the top is 5 at
    // scale 1, (30 - 25) / 2 = 2 at 1.25 and 0 at 1.5, where the box fills the row.
    const int boxTop = (h - (int) (20.5f * s)) / 2;
    const int captionX = (int) (30.5f * s);
    // The caption runs to a small margin at the right and is as high as the row less the box's top
    // gap twice. At scale 1 that is (30, 5, 169, 20), at 1.5 it is (45, 0, 153, 30).
    const juce::Rectangle<int> caption (captionX, boxTop, 200 - (int) (1.5f * s) - captionX, h - 2 * boxTop);
    const int d = (int) (1.5f * s);
    const auto font = EmbeddedFonts::getBoldFont (15.0f * s);
    const juce::Colour tick (0xffc0c0c0), body (0xff707070);

    struct Case
    {
        const char* name;
        bool radio, on, enabled;
        juce::String text;
    };
    const Case cases[] = { { "check, on", false, true, true, "Metric" },
                           { "check, off, disabled", false, false, false, "Metric" },
                           { "radio, on, disabled", true, true, false, "33 rpm" },
                           { "check, on, no caption", false, true, true, "" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ToggleButton button (c.text);
        button.setBounds (0, 0, 200, h);
        button.setColour (juce::ToggleButton::textColourId, tick);
        button.setColour (juce::TextButton::buttonColourId, body);
        // Group 0 means no group in JUCE, which leaves the button a check box.
        button.setRadioGroupId (c.radio ? 3 : 0);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        auto& rec = record ([&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, button, true, false); });

        // The box keeps alpha 76 when disabled; radio boxes are round (corner h / 2, clamped to the box).
        const auto fills = rec.fills();
        ASSERT_EQ (fills.size(), 1u);
        EXPECT_EQ (fills[0]->roundedRect->area, juce::Rectangle<float> (0.0f, (float) boxTop, b, b));
        // The radio corner is half of the box side, 10, 12.5 and 15 at the three scales, so the
        // limit of 15 from the row height is just reached at 1.5.
        EXPECT_FLOAT_EQ (fills[0]->roundedRect->cornerWidth, c.radio ? juce::jmin (15.0f, b / 2) : 5.0f * s);
        EXPECT_EQ (fills[0]->fill.colour, body.withAlpha ((juce::uint8) 76));

        // Disabling takes the tick and the caption down to 30 %, but not the box above or the
        // caption's shadow below.
        const auto text = c.enabled ? tick : tick.withMultipliedAlpha (0.3f);
        auto runs = rec.glyphRuns();
        // Counts the runs used up by the mark, so the caption checks work for rows with and
        // without one.
        size_t next = 0;
        if (c.on)
        {
            ASSERT_GE (runs.size(), 1u);
            const auto glyph = juce::String::charToString (c.radio ? 0xf111 : 0xf00c);
            // The mark depends on the row height and not on s: 12.6 pixels for a tick and 8.4 for
            // a dot in a 30-pixel row.
            const auto glyphFont = juce::Font (getIconTypeface()).withHeight ((float) h * (c.radio ? 0.28f : 0.42f));
            EXPECT_TRUE (sameText (runs[0], fittedText (glyphFont, glyph, { 0, boxTop, (int) b, (int) b }, juce::Justification::centred, 1, 0.0f)));
            EXPECT_EQ (runs[0].fill.colour, text.brighter (1.0f));
            next = 1;
        }
        // An empty caption must leave out its shadow too, so nothing may follow the mark.
        if (c.text.isEmpty())
        {
            EXPECT_EQ (runs.size(), next);
            continue;
        }
        ASSERT_EQ (runs.size(), next + 2);
        EXPECT_EQ (runs[next].fill.colour, juce::Colour (0x33000000));
        EXPECT_TRUE (sameText (runs[next], fittedText (font, c.text, caption.translated (d, d), juce::Justification::centredLeft, 1, 0.0f)));
        EXPECT_EQ (runs[next + 1].fill.colour, text);
        EXPECT_TRUE (sameText (runs[next + 1], fittedText (font, c.text, caption, juce::Justification::centredLeft, 1, 0.0f)));
    }
}

TEST_P (ListTest, LabelTextStartsAtOneWhateverTheTopBorder)
{
    juce::Label label ("", "Excursion");
    label.setBounds (0, 0, 120, 30);
    // The borders differ from each other and from 1, so a text top taken from the border would
    // show up as 5. Width and height still lose both borders: 120 - 6 and 30 - 10.
    label.setBorderSize ({ 5, 3, 5, 3 });
    label.setColour (juce::Label::textColourId, juce::Colour (0xffddeeff));
    const auto font = EmbeddedFonts::getBoldFont (15.5f * s);
    const int d = (int) (1.5f * s);
    const juce::Rectangle<int> text (3, 1, 114, 20); // 10 px shorter than the label

    for (bool enabled : { true, false })
    {
        label.setEnabled (enabled);
        auto& rec = record ([&] (juce::Graphics& g) { lookAndFeel.drawLabel (g, label); });
        EXPECT_TRUE (rec.fills().empty());
        const auto runs = rec.glyphRuns();
        ASSERT_EQ (runs.size(), 2u);
        // The shadow fades along with the label: 0x33 is 51, and half of it, 25.5, becomes 26 or
        // 0x1a.
        EXPECT_EQ (runs[0].fill.colour, juce::Colour (enabled ? 0x33000000 : 0x1a000000));
        EXPECT_TRUE (sameText (runs[0], fittedText (font, "Excursion", text.translated (d, d), label.getJustificationType(), 1, 1.0f)));
        EXPECT_EQ (runs[1].fill.colour, juce::Colour (enabled ? 0xffddeeff : 0x80ddeeff));
        EXPECT_TRUE (sameText (runs[1], fittedText (font, "Excursion", text, label.getJustificationType(), 1, 1.0f)));
    }
}

TEST_P (ListTest, ComboBoxShowsTextOverTheWholeBoxAndOnlyAnArrow)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 140, 26);
    juce::Label label;
    lookAndFeel.positionComboBoxText (box, label);
    // The text area is not shortened for the arrow, which is painted inside the same 140 pixels.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 0, 140, 26));
    EXPECT_EQ (label.getJustificationType(), juce::Justification::left);
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 14.0f * s);

    for (bool enabled : { true, false })
    {
        box.setEnabled (enabled);
        const auto fills = record ([&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 140, 26, false, 0, 0, 0, 0, box); }).fills();
        ASSERT_EQ (fills.size(), 1u);
        // The offset is worked out with 4 s although the arrow is 5 s high, so it sits slightly
        // below the middle: at scale 1 it covers 11 to 16 of the 26 pixels.
        const float cy = (26.0f - 4.0f * s) * 0.5f;
        EXPECT_EQ (fills[0]->bounds, juce::Rectangle<float> (140.0f - 12.0f * s, cy, 6.0f * s, 5.0f * s));
        // The disabled 0.15 is the normal 0.5 times 0.3.
        EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0xffffffff).withMultipliedAlpha (enabled ? 0.5f : 0.15f));
    }
}

TEST_P (ListTest, SliderTextBoxSeeThroughOnlyOverTheHorizontalBar)
{
    for (auto style : { juce::Slider::LinearBar, juce::Slider::LinearBarVertical })
    {
        juce::Slider slider (style, juce::Slider::TextBoxLeft);
        std::unique_ptr<juce::Label> box (lookAndFeel.createSliderTextBox (slider));
        // Just the horizontal bar counts; the vertical one gets the look's ordinary opaque
        // background.
        const bool bar = style == juce::Slider::LinearBar;
        const auto background = lookAndFeel.findColour (juce::Slider::textBoxBackgroundColourId);
        EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), bar ? juce::Colour (0x00000000) : background);
        EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId).getAlpha(), bar ? 179 : 255);
        // The size is truncated from 50.5 s and 20.5 s: 50 x 20, then 63 x 25, then 75 x 30.
        EXPECT_EQ (box->getBounds(), juce::Rectangle<int> ((int) (50.5f * s), (int) (20.5f * s)));
        EXPECT_EQ (box->getFont().getTypefaceStyle(), "Bold");
        EXPECT_FLOAT_EQ (box->getFont().getHeight(), 15.0f * s);
        EXPECT_EQ (box->getJustificationType(), juce::Justification::left);
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, ListTest, scales, scaleName);
