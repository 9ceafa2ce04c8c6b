/*
 * Draws the parts of a context menu through LookAndFeelContextMenu and compares the recorded
 * drawing operations with geometry and colours worked out by hand. Most tests pass a lambda to
 * record, which hands it a juce::Graphics, and then read back fills and glyph runs by index, so
 * the drawing order is part of what is checked. Expected text is built with fittedText or
 * plainText and compared through sameText. Item sizes and tooltip placement are checked from
 * returned values and window bounds instead. The scale s enters many expectations, often truncated
 * to whole pixels.
 */
#include "tests/ui/LookTestKit.h"
#include "ui/EmbeddedFonts.h"
#include "ui/LookAndFeelContextMenu.h"

using namespace looktest;

namespace
{
    using ContextMenuTest = ScaledLookTest<LookAndFeelContextMenu>;
    using Rect = juce::Rectangle<float>;
}

TEST_P (ContextMenuTest, ColourTableMatchesTheFixture)
{
    EXPECT_EQ (expectColourTable (lookAndFeel, "LookAndFeelContextMenu"), 98u);
    // An id the table leaves out keeps JUCE's V4 value.
    EXPECT_EQ (lookAndFeel.findColour (juce::ToggleButton::tickColourId), juce::LookAndFeel_V4().findColour (juce::ToggleButton::tickColourId));
}

TEST_P (ContextMenuTest, SeparatorIsADarkOverALightLineAboveTheMiddle)
{
    struct Case
    {
        juce::Rectangle<int> area;
        Rect dark, light;
    };
    // The dark line sits at y + height / 2 - 1 in integer arithmetic: 20 + 12 - 1 = 31 in the
    // second row. Each line loses 4 pixels at either end, and the width stops at 0: the third row
    // would otherwise get 6 - 8 = -2.
    const Case cases[] = {
        { { 0, 0, 100, 10 }, { 4, 4, 92, 1 }, { 4, 5, 92, 1 } },
        { { 10, 20, 100, 24 }, { 14, 31, 92, 1 }, { 14, 32, 92, 1 } },
        { { 0, 0, 6, 3 }, { 4, 0, 0, 1 }, { 4, 1, 0, 1 } }, // narrower than the insets: empty lines
    };
    for (const auto& c : cases)
    {
        // The separator flag is passed together with active, highlighted, ticked and sub-menu, so
        // finding just two fills shows that a separator leaves out the bar, the tick and the
        // arrow.
        const auto fills = record ([&] (juce::Graphics& g) {
                               lookAndFeel.drawPopupMenuItem (g, c.area, true, true, true, true, true, "x", "y", nullptr, nullptr);
                           }).fills();
        ASSERT_EQ (fills.size(), 2u);
        EXPECT_EQ (fills[0]->bounds, c.dark);
        EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0x20000000));
        EXPECT_EQ (fills[1]->bounds, c.light);
        EXPECT_EQ (fills[1]->fill.colour, juce::Colour (0x10ffffff));
    }
}

TEST_P (ContextMenuTest, ItemBarTextColoursAndInactiveOpacity)
{
    const juce::Rectangle<int> area (0, 0, 200, 24);
    const juce::Colour passed (0xff0000ff);

    struct Case
    {
        const char* name;
        bool active, highlighted;
        // Null means the item brings no colour of its own, in which case the expected text is
        // black.
        const juce::Colour* textColour;
        juce::Colour expectedText;
    };
    // Highlighting picks the colour first, then inactivity replaces the alpha: 255 x 0.3 = 76.5
    // ends up as 76, 0x4c. An inactive item therefore keeps its hue, black or the passed colour.
    const Case cases[] = {
        { "normal", true, false, nullptr, juce::Colour (0xff000000) },
        { "own colour", true, false, &passed, passed },
        { "highlighted: the highlight text colour wins", true, true, &passed, juce::Colour (0xff000000) },
        { "highlighted, inactive", false, true, nullptr, juce::Colour (0x4c000000) },
        { "inactive", false, false, &passed, passed.withAlpha ((juce::uint8) 0x4c) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& rec = record ([&] (juce::Graphics& g) {
            lookAndFeel.drawPopupMenuItem (g, area, false, c.active, c.highlighted, false, false, "Copy state", {}, nullptr, c.textColour);
        });
        const auto fills = rec.fills();
        // The bar depends on highlighting alone. The inactive highlighted row still expects it,
        // one pixel inside the 200 x 24 area.
        ASSERT_EQ (fills.size(), c.highlighted ? 1u : 0u);
        if (c.highlighted)
        {
            EXPECT_EQ (fills[0]->bounds, Rect (1, 1, 198, 22));
            EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0xffe0e0e0));
        }
        const auto runs = rec.glyphRuns();
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].fill.colour, c.expectedText);
    }
}

TEST_P (ContextMenuTest, ItemTextTickArrowAndShortcutGeometry)
{
    // 24 high: the font is 14 s, limited to 24 / 1.3; the icon column is min(198, 22 x 5 / 4) = 27 wide.
    const juce::Rectangle<int> area (0, 0, 200, 24);
    auto font = EmbeddedFonts::getRegularFont (14.0f * s);
    // The limit is 24 / 1.3 = 18.46, so it bites at scale 1.5 (21) but not at 1 (14) or 1.25
    // (17.5).
    if (font.getHeight() > 24.0f / 1.3f)
        font.setHeight (24.0f / 1.3f);
    // The arrow is sized from the unlimited font. At scale 1.5 it follows a height of 21 although
    // the item text is held at 18.46.
    const float a = 0.6f * EmbeddedFonts::getRegularFont (14.0f * s).getAscent();
    const int m = (int) (4.5f * s);
    // With m = 4, 5, 6 for the three scales, the area left for the tick is 19 x 14, 17 x 12 and 15
    // x 10.
    const Rect iconArea ((float) (1 + m), (float) (1 + m), (float) (27 - 2 * m), (float) (22 - 2 * m));

    auto& rec = record ([&] (juce::Graphics& g) {
        lookAndFeel.drawPopupMenuItem (g, area, false, true, false, true, true, "Presets", "Ctrl+P", nullptr, nullptr);
    });
    // The item is not highlighted, so no bar comes first: fill 0 is the tick and fill 1 the arrow.
    const auto fills = rec.fills();
    ASSERT_EQ (fills.size(), 2u);

    // The tick fits the inset icon column, proportions kept, centred.
    const auto tick = fills[0]->bounds;
    EXPECT_TRUE (iconArea.expanded (0.01f).contains (tick));
    EXPECT_NEAR (tick.getCentreX(), iconArea.getCentreX(), 0.01f);
    EXPECT_NEAR (tick.getCentreY(), iconArea.getCentreY(), 0.01f);
    // At least one side must reach the edge of the inset area. Without this check a tick that is
    // centred but too small would pass.
    EXPECT_TRUE (std::abs (tick.getWidth() - iconArea.getWidth()) < 0.01f || std::abs (tick.getHeight() - iconArea.getHeight()) < 0.01f);

    // The sub-menu triangle: int(a) taken from the right of (28, 1, 171, 22), centred on y 12.
    const int arrowStrip = (int) a;
    EXPECT_TRUE (fills[1]->bounds.toNearestInt() == Rect ((float) (199 - arrowStrip), 12.0f - a * 0.5f, 0.6f * a, a).toNearestInt());

    // Item text and shortcut share this rectangle, one aligned left and the other right. It starts
    // after the icon column, 1 + 27 = 28, and ends 3 pixels before the arrow strip.
    const juce::Rectangle<int> text (28, 1, 171 - arrowStrip - 3, 22);
    const auto runs = rec.glyphRuns();
    ASSERT_EQ (runs.size(), 2u);
    EXPECT_TRUE (sameText (runs[0], fittedText (font, "Presets", text, juce::Justification::centredLeft, 1, 0.0f)));
    auto shortcutFont = font;
    shortcutFont.setHeight (font.getHeight() * 0.75f);
    shortcutFont.setHorizontalScale (0.95f);
    EXPECT_TRUE (sameText (runs[1], plainText (shortcutFont, "Ctrl+P", text.toFloat(), juce::Justification::centredRight, true)));
}

TEST_P (ContextMenuTest, IdealItemSizes)
{
    // Separator rows are checked against height and item rows against heightScaled; the other
    // member is just filler in each row.
    struct Case
    {
        bool separator;
        int standard;
        int height; // at scale 1, 1.25, 1.5
        int heightScaled[3];
    };
    // Items: round(1.5 x the font height), the font 14 s limited to standard / 1.3.
    const Case cases[] = {
        { false, 24, 0, { 21, 26, 28 } },  // 14, 17.5, then 24 / 1.3
        { false, 0, 0, { 21, 26, 32 } },   // 0: no limit (31.5 rounds to even 32)
        { false, 30, 0, { 21, 26, 32 } },
        { true, 24, 12, {} },
        { true, 0, 10, {} },
        { true, 25, 12, {} },
    };
    // Both 1 and 1.25 are exact in binary, so comparing floats with == works here. Any other scale
    // falls through to the last column.
    const int scaleIndex = s == 1.0f ? 0 : s == 1.25f ? 1 : 2;
    for (const auto& c : cases)
    {
        // A size of -1 is not expected in any row, so an output the call leaves untouched fails
        // the test.
        int w = -1, h = -1;
        lookAndFeel.getIdealPopupMenuItemSize ("Rename instance", c.separator, c.standard, w, h);
        if (c.separator)
        {
            EXPECT_EQ (w, 50);
            EXPECT_EQ (h, c.height) << "standard " << c.standard;
            continue;
        }
        const int expectedHeight = c.heightScaled[scaleIndex];
        EXPECT_EQ (h, expectedHeight) << "standard " << c.standard;
        auto font = EmbeddedFonts::getRegularFont (14.0f * s);
        if (c.standard > 0 && font.getHeight() > (float) c.standard / 1.3f)
            font.setHeight ((float) c.standard / 1.3f);
        // The text width is rounded up before twice the item height is added, 42 pixels at scale
        // 1.
        EXPECT_EQ (w, (int) std::ceil (font.getStringWidthFloat ("Rename instance")) + 2 * expectedHeight);
    }
}

TEST_P (ContextMenuTest, ButtonsAreShadowedTextOnlyAndTheRestDrawsNothing)
{
    juce::TextButton button ("Apply");
    button.setBounds (0, 0, 80, 20);
    // There is no factor s here: the button text must keep a height of 14 at each scale.
    const auto font = EmbeddedFonts::getRegularFont (14.0f);

    // Indent min(round(0.6 x 14) = 8, 2 + corner / 2 = 7), or 2 + 10 / 4 = 4 on a connected edge; y indent 4.
    for (int flags : { 0, (int) juce::Button::ConnectedOnLeft, (int) juce::Button::ConnectedOnRight })
    {
        // One connected edge widens the text area from 80 - 14 = 66 to 80 - 11 = 69 pixels.
        button.setConnectedEdges (flags);
        const int left = flags == juce::Button::ConnectedOnLeft ? 4 : 7;
        const int right = flags == juce::Button::ConnectedOnRight ? 4 : 7;
        const juce::Rectangle<int> text (left, 4, 80 - left - right, 12);

        // Background and text go into the same recording, so the empty fill list shows that the
        // background call adds no fill even with red, highlighted and down passed in.
        auto& rec = record ([&] (juce::Graphics& g) {
            lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, true, true);
            lookAndFeel.drawButtonText (g, button, true, true);
        });
        EXPECT_TRUE (rec.fills().empty());
        const auto runs = rec.glyphRuns();
        ASSERT_EQ (runs.size(), 2u);
        EXPECT_EQ (runs[0].fill.colour, juce::Colour (0x55000000));
        EXPECT_TRUE (sameText (runs[0], fittedText (font, "Apply", text.translated (1, 1), juce::Justification::centred, 2, 0.0f)));
        EXPECT_EQ (runs[1].fill.colour, lookAndFeel.findColour (juce::TextButton::textColourOffId));
        EXPECT_TRUE (sameText (runs[1], fittedText (font, "Apply", text, juce::Justification::centred, 2, 0.0f)));
    }

    juce::ToggleButton toggle ("Always on top");
    toggle.setBounds (0, 0, 150, 20);
    toggle.setEnabled (false);
    auto& toggled = record ([&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, toggle, false, false); });
    EXPECT_TRUE (toggled.fills().empty());
    const auto runs = toggled.glyphRuns();
    ASSERT_EQ (runs.size(), 2u);
    EXPECT_EQ (runs[0].fill.colour, juce::Colour (0x2a000000)); // 0x55 at half opacity: 42.5, to even 42
    EXPECT_EQ (runs[1].fill.colour, juce::Colour (0x80ffffff));
    EXPECT_FLOAT_EQ (runs[1].height, 13.0f);
    EXPECT_TRUE (sameText (runs[1], fittedText (runs[1].font, "Always on top", { 26, 0, 122, 20 }, juce::Justification::centredLeft, 10, 0.0f)));

    juce::Label label ("", "Name");
    label.setBounds (0, 0, 80, 20);
    juce::ComboBox box;
    box.setBounds (0, 0, 80, 20);
    // The label has text and the tick box gets its flags set, so an empty recording means these
    // painters suppress their output, not that there was nothing to show.
    auto& nothing = record ([&] (juce::Graphics& g) {
        lookAndFeel.drawLabel (g, label);
        lookAndFeel.drawComboBox (g, 80, 20, true, 0, 0, 80, 20, box);
        lookAndFeel.drawTickBox (g, toggle, 0, 0, 10, 10, true, true, true, true);
    });
    EXPECT_TRUE (nothing.operations().empty());

    // The measuring font is 12 high at height 20 and 13 at height 30, where 18 is capped. The
    // extras fit min(24, height) + 8, giving 28 and 32. The starting width of 10 must be replaced
    // and the height kept.
    for (auto [height, extra] : { std::pair { 20, 28 }, std::pair { 30, 32 } })
    {
        toggle.setSize (10, height);
        lookAndFeel.changeToggleButtonWidthToFitText (toggle);
        const juce::Font plain (juce::jmin (13.0f, (float) height * 0.6f));
        EXPECT_EQ (toggle.getWidth(), (int) std::ceil (plain.getStringWidthFloat ("Always on top")) + extra);
        EXPECT_EQ (toggle.getHeight(), height);
    }
}

TEST_P (ContextMenuTest, TooltipOpensNextToTheMouseInsideTheParent)
{
    juce::Component parent;
    parent.setBounds (0, 0, 400, 300);
    juce::TooltipWindow window (&parent, 0);
    window.setLookAndFeel (&lookAndFeel);

    const auto layout = layoutContextMenuTooltip ("Copies the state to the clipboard", juce::Colours::black);
    // The tip is the text layout plus 6 pixels each way, truncated. The distance o from the mouse
    // is 10, 13 or 15 pixels, from 10.5, 13.125 and 15.75.
    const int w = (int) (layout.getWidth() + 6.0f), h = (int) (layout.getHeight() + 6.0f);
    const int o = (int) (10.5f * s);

    window.displayTip ({ 50, 60 }, "Copies the state to the clipboard");
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (50 + o, 60 + o, w, h));

    // Near the corner the tip moves inside the parent rather than off it.
    window.displayTip ({ 390, 295 }, "Copies the state to the clipboard");
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (400 - w, 300 - h, w, h));
    window.setLookAndFeel (nullptr);

    auto& rec = record ([&] (juce::Graphics& g) { lookAndFeel.drawTooltip (g, "Copies the state to the clipboard", w, h); });
    const auto fills = rec.fills();
    ASSERT_EQ (fills.size(), 5u); // background, then the outline's four sides
    EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0xffffffff));
    // Taking the union of the four sides leaves their drawing order free. The first side seeds it,
    // because a default rectangle is empty.
    juce::Rectangle<float> outline;
    for (size_t i = 1; i < 5; ++i)
    {
        EXPECT_EQ (fills[i]->fill.colour, juce::Colour (0x4c000000));
        outline = outline.isEmpty() ? fills[i]->bounds : outline.getUnion (fills[i]->bounds);
    }
    EXPECT_EQ (outline, Rect (0, 0, (float) w, (float) h));
    const auto runs = rec.glyphRuns();
    ASSERT_FALSE (runs.empty());
    EXPECT_EQ (runs[0].fill.colour, juce::Colour (0xff000000));
    EXPECT_FLOAT_EQ (runs[0].height, 14.0f);
}

// The expectations above are tabulated for 1, 1.25 and 1.5, so a further scale needs its own
// column in IdealItemSizes.
INSTANTIATE_TEST_SUITE_P (Scales, ContextMenuTest, scales, scaleName);
