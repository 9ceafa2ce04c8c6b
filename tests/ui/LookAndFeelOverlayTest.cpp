/*
 * Checks what the overlay look draws and builds: button shapes, text, toggles, alert boxes, title
 * bars, labels, menu item sizes and tooltips. Drawing tests pass a lambda to record and compare
 * the fills and glyph runs in painting order, so fills[0] is the layer furthest back. Other tests
 * call the look directly, or build a real JUCE window and inspect its children or bounds. Expected
 * values are worked out from s, and many are cut to whole pixels with an int cast, so the place of
 * the cast matters.
 */
#include "tests/ui/LookTestKit.h"
#include "ui/EmbeddedFonts.h"
#include "ui/LookAndFeelOverlay.h"

using namespace looktest;

namespace
{
    using OverlayTest = ScaledLookTest<LookAndFeelOverlay>;
    using Rect = juce::Rectangle<float>;
}

TEST_P (OverlayTest, ColourTableMatchesTheFixture)
{
    EXPECT_EQ (expectColourTable (lookAndFeel, "LookAndFeelOverlay"), 98u);
}

TEST_P (OverlayTest, ButtonShapeUpHighlightedDownAndDisabled)
{
    struct Case
    {
        const char* name;
        bool highlighted, down, enabled;
        juce::uint32 faceTop, faceBottom;
    };
    // The down case also sets highlighted, which shows that the pressed colours win over the hover
    // ones. Disabled has the same face colours as up and differs only in opacity.
    const Case cases[] = { { "up", false, false, true, 0xffeaeaea, 0xffdddddd },
                           { "highlighted", true, false, true, 0xfff9f9f9, 0xffebebeb },
                           { "down", true, true, true, 0xffe7e7e7, 0xffd9d9d9 },
                           { "disabled", false, false, false, 0xffeaeaea, 0xffdddddd } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto fills = record ([&] (juce::Graphics& g) { lookAndFeel.drawButtonShape (g, 10, 20, 100, 30, c.highlighted, c.down, c.enabled); }).fills();
        // A pressed shape is a pixel taller and has no second shadow.
        const float h = c.down ? 30.0f : 29.0f;
        // From back to front: a shadow, a second shadow unless pressed, a white shape inset by 1
        // and the face inset by 2. An up button is 29 high here, its white shape 27 and its face
        // 25; pressed, they are 30, 28 and 26.
        ASSERT_EQ (fills.size(), c.down ? 3u : 4u);
        const float k = c.enabled ? 1.0f : 0.5f;

        EXPECT_EQ (fills[0]->roundedRect->area, Rect (10, 20, 100, h));
        EXPECT_FLOAT_EQ (fills[0]->roundedRect->cornerWidth, 3.0f * s);
        EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0x33000000).withMultipliedAlpha (k));
        // Index of the white layer: 2 after the second shadow, 1 without it, which makes the face
        // fills[3] or fills[2].
        size_t next = 1;
        if (! c.down)
        {
            EXPECT_EQ (fills[1]->roundedRect->area, Rect (10.5f, 20.5f, 100, h));
            EXPECT_FLOAT_EQ (fills[1]->roundedRect->cornerWidth, 4.0f * s);
            next = 2;
        }
        EXPECT_EQ (fills[next]->roundedRect->area, Rect (11, 21, 98, h - 2));
        EXPECT_EQ (fills[next]->fill.colour, juce::Colours::white.withMultipliedAlpha (k));

        const auto& face = *fills[next + 1];
        EXPECT_EQ (face.roundedRect->area, Rect (12, 22, 96, h - 4));
        ASSERT_TRUE (face.fill.isGradient);
        EXPECT_EQ (face.fill.gradient.getColour (0), juce::Colour (c.faceTop));
        EXPECT_EQ (face.fill.gradient.getColour (1), juce::Colour (c.faceBottom));
        // Drawing at y 20 is what gives this check its value: at y 0 a gradient that moved with
        // the shape would also run from 2 to 26.
        EXPECT_FLOAT_EQ (face.fill.gradient.point1.y, 2.0f + 0.0f); // absolute, not moved by y
        EXPECT_FLOAT_EQ (face.fill.gradient.point2.y, 26.0f);
        // Fading sits in the fill's opacity, while the gradient's own colours stay opaque. The
        // tolerance is one step of an 8-bit alpha, in which 0.5 has no exact value.
        EXPECT_NEAR (face.fill.opacity, k, 1.0f / 255);
    }
}

TEST_P (OverlayTest, ButtonTextHasAWhiteEdgeBelowAndHalfAlphaWhenDisabled)
{
    juce::TextButton button ("Delete");
    button.setBounds (0, 0, 90, 26);
    const auto font = EmbeddedFonts::getRegularFont (14.0f * s);

    for (bool enabled : { true, false })
        for (bool down : { false, true })
        {
            button.setEnabled (enabled);
            // Pressing moves both copies down by one: white at y 3 and dark at 2 when up, 4 and 3
            // when down. Only the dark copy loses alpha when disabled.
            const int d = down ? 1 : 0;
            const auto runs = record ([&] (juce::Graphics& g) { lookAndFeel.drawButtonText (g, button, false, down); }).glyphRuns();
            ASSERT_EQ (runs.size(), 2u);
            EXPECT_EQ (runs[0].fill.colour, juce::Colour (0xffffffff));
            EXPECT_TRUE (sameText (runs[0], fittedText (font, "Delete", { 1, 4 + d - 1, 88, 18 }, juce::Justification::centred, 2, 0.0f)));
            EXPECT_EQ (runs[1].fill.colour, juce::Colour (enabled ? 0xff111111 : 0x80111111));
            EXPECT_TRUE (sameText (runs[1], fittedText (font, "Delete", { 1, 4 + d - 2, 88, 18 }, juce::Justification::centred, 2, 0.0f)));
        }
}

TEST_P (OverlayTest, ToggleShowsAHighlightedRoundBoxAndTextWithTheEdgeAbove)
{
    juce::ToggleButton toggle ("Check for updates");
    toggle.setBounds (0, 0, 200, 20);
    toggle.setToggleState (true, juce::dontSendNotification);
    auto& rec = record ([&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, toggle, false, false); });

    // The box of a 15 s tick box at (0, 2): W = H = 17 s, y0 = 2 + s; always in its highlighted colours.
    const float side = 17.0f * s, y0 = 2.0f + s;
    const auto fills = rec.fills();
    ASSERT_EQ (fills.size(), 6u);
    EXPECT_EQ (*fills[0]->ellipse, Rect (1.5f, y0 + 2, side - 2, side - 2));
    EXPECT_EQ (*fills[2]->ellipse, Rect (2, y0 + 2, side - 4, side - 4));
    EXPECT_EQ (*fills[3]->ellipse, Rect (3.5f, y0 + 3.5f, side - 7, side - 7));
    EXPECT_EQ (fills[3]->fill.gradient.getColour (0), juce::Colour (0xfff9f9f9));
    EXPECT_EQ (*fills[5]->ellipse, Rect (6 * s, y0 + 6 * s, side - 12 * s, side - 12 * s)); // the dot
    EXPECT_EQ (fills[5]->fill.colour, juce::Colour (0xff000000));

    // Each product is cut to an int by itself. At 1.25 that gives 18 + 4 = 22, while cutting the
    // sum 23.125 would give 23. x is then 22 + 5 = 27.
    const int k = (int) (15.0f * s) + (int) (3.5f * s);
    const int x = k + (int) (4.5f * s);
    const auto font = EmbeddedFonts::getRegularFont (14.0f * s);
    const auto runs = rec.glyphRuns();
    ASSERT_EQ (runs.size(), 2u);
    EXPECT_EQ (runs[0].fill.colour, juce::Colour (0xffffffff));
    // The width is 200 - k although the area starts at x, so it passes the right edge, by 4 pixels
    // at 1.0. The white copy is at y 0 and the dark one at 1, the other way round from button
    // text.
    EXPECT_TRUE (sameText (runs[0], fittedText (font, toggle.getButtonText(), { x, 0, 200 - k, 20 }, juce::Justification::centredLeft, 10, 0.0f)));
    EXPECT_EQ (runs[1].fill.colour, juce::Colour (0xff000000));
    EXPECT_TRUE (sameText (runs[1], fittedText (font, toggle.getButtonText(), { x, 1, 200 - k, 20 }, juce::Justification::centredLeft, 10, 0.0f)));
}

TEST_P (OverlayTest, AlertBoxBandShadowLinesAndBlackMessage)
{
    std::unique_ptr<juce::AlertWindow> window (lookAndFeel.createAlertWindow ("Preset", "Overwrite the preset?", "Yes", "No", {},
                                                                               juce::MessageBoxIconType::NoIcon, 2, nullptr));
    window->setSize (300, 160);

    juce::AttributedString message;
    // The message carries its own colour, 0xff111111, so the check for black further down shows
    // that the drawing replaces it.
    message.append ("Overwrite the preset?", EmbeddedFonts::getRegularFont (14.0f), juce::Colour (0xff111111));
    juce::TextLayout layout;
    layout.createLayout (message, 260.0f);
    const juce::Rectangle<int> textArea (20, 50, 260, 40);

    auto& rec = record ([&] (juce::Graphics& g) { lookAndFeel.drawAlertBox (g, *window, textArea, layout); });

    // Shadow lines from x 3 to w - 3.5 at y 32 s + 2.5 + i, then the white line over the first.
    std::vector<const Op*> lines;
    // A line may be recorded as drawLine or as a flat fill, so both are collected, and the width
    // limit leaves out short fills. The pointers refer to recorded operations, so they have to be
    // used before the recorder is used again.
    for (const auto& op : rec.operations())
        if (op.kind == Kind::drawLine || (op.isFill() && op.bounds.getHeight() <= 1.01f && op.bounds.getWidth() > 250))
            lines.push_back (&op);
    // Four shadow lines at 1.0 and five at other scales, fainter towards the bottom, then the
    // white line. A scale added later would be held to the second list.
    const std::vector<juce::uint32> expected = s == 1.0f ? std::vector<juce::uint32> { 0x99000000, 0x55000000, 0x22000000, 0x11000000, 0xffffffff }
                                                         : std::vector<juce::uint32> { 0x99000000, 0x55000000, 0x22000000, 0x15000000, 0x10000000, 0xffffffff };
    ASSERT_EQ (lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (lines[i]->fill.colour, juce::Colour (expected[i])) << "line " << i;
        // The last entry is the white line and gets offset 0. At 1.0 the centres are 34.5, 35.5,
        // 36.5, 37.5 and then 34.5 again; at 1.25 the first is 42.5.
        const float y = 32.0f * s + 2.5f + (i + 1 < expected.size() ? (float) i : 0.0f);
        EXPECT_NEAR (lines[i]->bounds.getCentreY(), y, 0.51f) << "line " << i;
    }

    const auto runs = rec.glyphRuns();
    ASSERT_FALSE (runs.empty());
    EXPECT_EQ (runs[0].fill.colour, juce::Colour (0xff000000));
    // drawAlertBox takes the layout by non-const reference, so the expected text comes from a
    // fresh one, drawn into its own recorder to leave rec untouched. The shift (int) (0.5f * s)
    // stays 0 until s reaches 2.
    juce::TextLayout reference;
    reference.createLayout (message, 260.0f);
    RecordingGraphicsContext referenceRecorder;
    {
        juce::Graphics g (referenceRecorder);
        reference.draw (g, textArea.translated (0, (int) (0.5f * s)).toFloat());
    }
    EXPECT_TRUE (sameText (runs[0], referenceRecorder.glyphRuns()));
}

TEST_P (OverlayTest, AlertMessageIsNotBoxedByItsAccessibleCopy)
{
    // JUCE 7 puts a transparent label with the message over the text area; the framed label drawing would
    // outline the message in black.
    std::unique_ptr<juce::AlertWindow> window (lookAndFeel.createAlertWindow ("Preset", "Overwrite the preset?", "Yes", "No", {},
                                                                               juce::MessageBoxIconType::NoIcon, 2, nullptr));
    window->setLookAndFeel (&lookAndFeel);
    int labels = 0;
    for (auto* child : window->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            ++labels;
            EXPECT_TRUE (record ([&] (juce::Graphics& g) { lookAndFeel.drawLabel (g, *label); }).operations().empty());
        }
    // Without this count the loop could pass without having checked a single label.
    EXPECT_EQ (labels, 1);
    window->setLookAndFeel (nullptr);
}

TEST_P (OverlayTest, AlertButtonsAndTheirKeys)
{
    using Key = juce::KeyPress;
    // keys and notKeys are indexed by button, so they need one list per button even when it is
    // empty. results holds the return values, which AlertWindow keeps as the buttons' command IDs.
    struct Case
    {
        int buttons;
        juce::StringArray texts;
        std::vector<int> results;
        std::vector<std::vector<Key>> keys, notKeys;
    };
    // A letter key is the button's first letter in lower case; Save and Skip share s, so only the
    // first gets it. With three buttons Return goes to the last one, together with Escape, and
    // must not trigger the first.
    const Case cases[] = {
        { 1, { "OK" }, { 0 }, { { Key (Key::escapeKey), Key (Key::returnKey) } }, { {} } },
        { 2, { "Yes", "No" }, { 1, 0 }, { { Key (Key::returnKey), Key ('y') }, { Key (Key::escapeKey), Key ('n') } }, { {}, {} } },
        { 2, { "Save", "Skip" }, { 1, 0 }, { { Key ('s') }, { Key (Key::escapeKey) } }, { {}, { Key ('s') } } }, // same letter: none for 2
        { 3, { "Save", "Discard", "Cancel" }, { 1, 2, 0 }, { { Key ('s') }, { Key ('d') }, { Key (Key::escapeKey), Key (Key::returnKey) } },
          { { Key (Key::returnKey) }, {}, {} } },
    };
    for (const auto& c : cases)
    {
        // The smaller cases have no texts[1] or texts[2]; juce::StringArray returns an empty
        // string for an index past its end.
        std::unique_ptr<juce::AlertWindow> window (lookAndFeel.createAlertWindow ("Title", "Message", c.texts[0], c.texts[1], c.texts[2],
                                                                                   juce::MessageBoxIconType::NoIcon, c.buttons, nullptr));
        EXPECT_FALSE (window->isOpaque());
        std::vector<juce::TextButton*> buttons;
        for (auto* child : window->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child))
                buttons.push_back (b);
        ASSERT_EQ (window->getNumButtons(), c.buttons);
        ASSERT_EQ ((int) buttons.size(), c.buttons);
        for (int i = 0; i < c.buttons; ++i)
        {
            auto* button = buttons[(size_t) i];
            EXPECT_EQ (button->getButtonText(), c.texts[i]);
            EXPECT_EQ (button->getCommandID(), c.results[(size_t) i]);
            for (const auto& key : c.keys[(size_t) i])
                EXPECT_TRUE (button->isRegisteredForShortcut (key)) << c.texts[i] << " " << key.getTextDescription();
            for (const auto& key : c.notKeys[(size_t) i])
                EXPECT_FALSE (button->isRegisteredForShortcut (key)) << c.texts[i] << " " << key.getTextDescription();
        }
    }
    EXPECT_EQ (lookAndFeel.getAlertBoxWindowFlags(), 0);
    EXPECT_EQ (lookAndFeel.getAlertWindowButtonHeight(), (int) (22.5f * s));
}

TEST_P (OverlayTest, TitleBarTextAndCloseButton)
{
    juce::DocumentWindow window ("Settings", juce::Colours::white, juce::DocumentWindow::allButtons, false);
    std::unique_ptr<juce::Button> close (lookAndFeel.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    ASSERT_NE (dynamic_cast<juce::ShapeButton*> (close.get()), nullptr);
    EXPECT_EQ (close->getName(), "close");
    EXPECT_EQ (std::unique_ptr<juce::Button> (lookAndFeel.createDocumentWindowButton (juce::DocumentWindow::minimiseButton)), nullptr);

    // At 1.0 a (0, 0, 300, 30) title bar puts it at (264, 10, 27, 11).
    lookAndFeel.positionDocumentWindowButtons (window, 0, 0, 300, 30, nullptr, nullptr, close.get(), false);
    // Only the 3.5 part grows with s: at 1.25 it is cut to 4 and x becomes 263, while y and the
    // size stay the same.
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (300 - (int) (3.5f * s) - 27 - 6, 10, 27, 11));

    auto& rec = record ([&] (juce::Graphics& g) { lookAndFeel.drawDocumentWindowTitleBar (window, g, 300, 30, 8, 200, nullptr, true); });
    const auto runs = rec.glyphRuns();
    ASSERT_EQ (runs.size(), 2u);
    const auto font = EmbeddedFonts::getBoldFont (16.0f * s);
    // 8 + 10 = 18 at 1.0 and 8 + 13 = 21 at 1.25. The text area keeps the full width of 300, not
    // the 200 passed as title space.
    const int x = 8 + (int) (10.5f * s);
    EXPECT_EQ (runs[0].fill.colour, juce::Colour (0xffffffff));
    EXPECT_TRUE (sameText (runs[0], plainText (font, "Settings", Rect ((float) x, 1, 300, 30), juce::Justification::centredLeft, true)));
    EXPECT_EQ (runs[1].fill.colour, juce::Colour (0xff111111));
    EXPECT_TRUE (sameText (runs[1], plainText (font, "Settings", Rect ((float) x, 0, 300, 30), juce::Justification::centredLeft, true)));
    const auto fills = rec.fills();
    ASSERT_GE (fills.size(), 2u);
    EXPECT_EQ (fills[0]->fill.gradient.point1.y, (float) (int) (6.5f * s));
    EXPECT_EQ (fills[0]->fill.gradient.point2.y, (float) (int) (32.5f * s));
}

TEST_P (OverlayTest, LabelsAreFramedAndNeverSqueezed)
{
    juce::Label label ("", "Instance name");
    label.setBounds (0, 0, 140, 24);
    label.setColour (juce::Label::textColourId, juce::Colour (0xff224466));
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xfff0f0f0));
    const auto font = EmbeddedFonts::getRegularFont (14.0f * s);

    for (bool enabled : { true, false })
    {
        // Disabling halves the alpha of the text only; background and frame are expected
        // unchanged. The text area is the whole label, with no border taken off.
        label.setEnabled (enabled);
        auto& rec = record ([&] (juce::Graphics& g) { lookAndFeel.drawLabel (g, label); });
        const auto fills = rec.fills();
        ASSERT_EQ (fills.size(), 5u); // background and a four-sided frame
        EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0xfff0f0f0));
        for (size_t i = 1; i < 5; ++i)
            EXPECT_EQ (fills[i]->fill.colour, juce::Colour (0xff000000));
        const auto runs = rec.glyphRuns();
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].fill.colour, juce::Colour (enabled ? 0xff224466 : 0x80224466));
        EXPECT_TRUE (sameText (runs[0], fittedText (font, "Instance name", { 0, 0, 140, 24 }, label.getJustificationType(), 1, 1.0f)));
    }
}

TEST_P (OverlayTest, IdealMenuItemSizes)
{
    int w = 0, h = 0;
    // A separator is 10 pixels high without a standard height and 12 with one of 24.
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (w, (int) (50.5f * s));
    EXPECT_EQ (h, 10);
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 24, w, h);
    EXPECT_EQ (h, 12);

    // No standard height: round(1.3 x 14 s); with one: that height, the font shrunk to fit it.
    lookAndFeel.getIdealPopupMenuItemSize ("Load", false, 0, w, h);
    // 18.2 becomes 18 at 1.0, and 22.75 becomes 23 at 1.25, where an int cast would give 22.
    EXPECT_EQ (h, (int) std::lrint (1.3f * 14.0f * s));
    lookAndFeel.getIdealPopupMenuItemSize ("Load", false, 24, w, h);
    EXPECT_EQ (h, 24);
    // 24 / 1.3 is about 18.46, so fonts of 14 and 17.5 keep their height; shrinking starts at a
    // scale of about 1.32.
    auto font = EmbeddedFonts::getRegularFont (juce::jmin (14.0f * s, 24.0f / 1.3f));
    EXPECT_EQ (w, juce::roundToInt (font.getStringWidthFloat ("Load")) + 48);
}

TEST_P (OverlayTest, TooltipOpensNextToTheMouseInsideTheParent)
{
    juce::Component parent;
    parent.setBounds (0, 0, 400, 300);
    juce::TooltipWindow window (&parent, 0);
    window.setLookAndFeel (&lookAndFeel);
    const juce::String tip = "Exports every preset and setting as one file";
    // The huge parent area keeps the tip from being limited by its surroundings, and
    // withZeroOrigin drops the position, so size can be moved to each expected place.
    const auto size = window.getLookAndFeel().getTooltipBounds (tip, {}, { 0, 0, 10000, 10000 }).withZeroOrigin();
    const int o = (int) (10.5f * s);

    window.displayTip ({ 30, 40 }, tip);
    EXPECT_EQ (window.getBounds(), size + juce::Point<int> (30 + o, 40 + o));
    window.displayTip ({ 399, 299 }, tip);
    // With the offset added the tip would leave the 400 x 300 parent, so it is expected flush with
    // the bottom right corner instead.
    EXPECT_EQ (window.getBounds(), size + juce::Point<int> (400 - size.getWidth(), 300 - size.getHeight()));
    window.setLookAndFeel (nullptr);

    auto& rec = record ([&] (juce::Graphics& g) { lookAndFeel.drawTooltip (g, tip, size.getWidth(), size.getHeight()); });
    const auto runs = rec.glyphRuns();
    ASSERT_FALSE (runs.empty());
    EXPECT_EQ (runs[0].fill.colour, juce::Colour (0xff000000));
    EXPECT_FLOAT_EQ (runs[0].height, 14.0f * s);
}

INSTANTIATE_TEST_SUITE_P (Scales, OverlayTest, scales, scaleName);
