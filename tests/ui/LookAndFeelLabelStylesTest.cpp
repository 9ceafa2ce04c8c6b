/*
 * Checks the small, large and huge label looks: font height, text rectangle, shadow and fading
 * when disabled. A table holds what differs between the styles, and one loop paints each style
 * enabled and disabled into a recorder that is cleared before every paint. The recorded glyph runs
 * are compared with text laid out separately by fittedText.
 */
#include "tests/ui/LookTestKit.h"
#include "ui/EmbeddedFonts.h"
#include "ui/LookAndFeelHugeLabel.h"
#include "ui/LookAndFeelLargeLabel.h"
#include "ui/LookAndFeelSmallLabel.h"

using namespace looktest;

namespace
{
    struct LabelStylesTest : testsupport::GuiTest, ::testing::WithParamInterface<float>
    {
        const float s = GetParam();
        RecordingGraphicsContext recorder;
    };
}

TEST_P (LabelStylesTest, FontShadowAndTextRectanglePerStyle)
{
    LookAndFeelSmallLabel small;
    LookAndFeelLargeLabel large;
    LookAndFeelHugeLabel huge;

    juce::Label label ("", "-12.5 dB");
    label.setBounds (0, 0, 100, 20);
    label.setBorderSize ({ 2, 2, 2, 2 });
    label.setColour (juce::Label::textColourId, juce::Colour (0xfff0e0d0));
    // The shadow offset is truncated: 1 pixel at scales 1 and 1.25, 2 pixels at 1.5.
    const int d = (int) (1.5f * s);

    struct Style
    {
        const char* name;
        juce::ScalableLookAndFeel* lookAndFeel;
        // The height is multiplied by the scale before use. A minimum scale of 0.75 lets long text
        // be squeezed to three quarters of its width, while 1 forbids squeezing.
        float height, minimumScale;
        bool shadow;
        // For the 100 x 20 label with borders of 2 the size is 96 x 16, but the text starts at y =
        // 1, not 2. The rectangle itself does not grow with the scale.
        juce::Rectangle<int> text;
    };
    const Style styles[] = {
        { "small", &small, 15.0f, 0.75f, true, { 2, 1, 96, 16 } },
        { "large", &large, 17.0f, 1.0f, false, { 2, 1, 96, 16 } },
        { "huge", &huge, 100.0f, 1.0f, false, { 0, 0, 100, 20 } }, // borders ignored
    };
    for (const auto& style : styles)
    {
        SCOPED_TRACE (style.name);
        style.lookAndFeel->scale = s;
        const auto font = EmbeddedFonts::getBoldFont (style.height * s);
        for (bool enabled : { true, false })
        {
            label.setEnabled (enabled);
            recorder.clear();
            {
                juce::Graphics g (recorder);
                style.lookAndFeel->drawLabel (g, label);
            }
            EXPECT_TRUE (recorder.fills().empty());
            const auto runs = recorder.glyphRuns();
            ASSERT_EQ (runs.size(), style.shadow ? 2u : 1u);
            if (style.shadow)
            {
                // Black x 0.2, x 0.1 when disabled (25.5, to even 26).
                EXPECT_EQ (runs[0].fill.colour, juce::Colour (enabled ? 0x33000000 : 0x1a000000));
                const auto shadow = style.text.translated (d, d);
                EXPECT_TRUE (sameText (runs[0], fittedText (font, label.getText(), shadow, label.getJustificationType(), 1, style.minimumScale)));
            }
            // The text is painted last, so back() finds it with or without a shadow before it.
            // Half of 255 is rounded up to 128 here, whereas the main look's label truncates it to
            // 127.
            EXPECT_EQ (runs.back().fill.colour, juce::Colour (enabled ? 0xfff0e0d0 : 0x80f0e0d0));
            EXPECT_TRUE (sameText (runs.back(), fittedText (font, label.getText(), style.text, label.getJustificationType(), 1, style.minimumScale)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, LabelStylesTest, scales, scaleName);

TEST (LabelStyles, SmallShadowAtOneIsOnePixelRightAndBelow)
{
    // The worked example: a 20-pixel label with borders of 2 at scale 1.
    testsupport::startGui();
    // No scale is assigned, so the numbers below also depend on the look starting out at scale 1.
    LookAndFeelSmallLabel small;
    juce::Label label ("", "Side");
    label.setBounds (0, 0, 80, 20);
    label.setBorderSize ({ 2, 2, 2, 2 });
    RecordingGraphicsContext recorder;
    {
        juce::Graphics g (recorder);
        small.drawLabel (g, label);
    }
    const auto runs = recorder.glyphRuns();
    ASSERT_EQ (runs.size(), 2u);
    const auto font = EmbeddedFonts::getBoldFont (15.0f);
    // The shadow is the text rectangle (2, 1, 76, 16) moved by int(1.5) = 1 both ways, and it
    // comes first so that the text lies on top.
    EXPECT_TRUE (sameText (runs[0], fittedText (font, "Side", { 3, 2, 76, 16 }, label.getJustificationType(), 1, 0.75f)));
    EXPECT_TRUE (sameText (runs[1], fittedText (font, "Side", { 2, 1, 76, 16 }, label.getJustificationType(), 1, 0.75f)));
}
