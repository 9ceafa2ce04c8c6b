/*
 * Checks LookAndFeelCustom against fixed expectations: its colour table and colour arithmetic, its
 * fonts, and the way it paints and lays out toggles, sliders, popup menus, labels and combo boxes.
 * The painting tests draw through a juce::Graphics into a RecordingGraphicsContext, then read back
 * the recorded fills and glyph runs, whose order is the order of painting. One recorder belongs to
 * each test, so a test that paints twice and wants separate results clears it in between. The
 * parameterised fixture sets the look's scale before the test body runs, and its tests derive
 * their numbers from that same scale.
 */
#include "tests/support/ColourTableFixture.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "ui/EmbeddedFonts.h"
#include "ui/LookAndFeelCustom.h"
#include "ui/Palette.h"

#include <map>

using testsupport::RecordingGraphicsContext;

namespace
{
    // GoogleTest builds a new fixture for each test, so neither colours set on the look nor
    // recorded operations carry over from one test to the next.
    struct LookAndFeelCustomTest : testsupport::GuiTest
    {
        LookAndFeelCustom lookAndFeel;
        RecordingGraphicsContext recorder;
    };

    struct ScaledLookAndFeelCustomTest : LookAndFeelCustomTest, ::testing::WithParamInterface<float>
    {
        // The scale has to be in place before the body asks the look for sizes, because the
        // expected values are worked out from s(), which reads the same parameter.
        void SetUp() override { lookAndFeel.scale = GetParam(); }
        float s() const { return GetParam(); }
    };

    // GoogleTest accepts letters, digits and underscores in a parameter name, so the scale is
    // written as a whole percentage: 1.25 becomes "scale125", without a decimal point. Rounding
    // rather than truncating keeps a product just under a whole number from losing one.
    std::string scaleName (const ::testing::TestParamInfo<float>& info)
    {
        return "scale" + std::to_string ((int) std::lround (info.param * 100.0f));
    }
}

TEST_F (LookAndFeelCustomTest, ColourTableMatchesTheFixtureRowByRow)
{
    const auto expected = testsupport::readColourTable ("LookAndFeelCustom");
    const auto& table = LookAndFeelCustom::getColourTable();
    // This must be an ASSERT, since the loop below indexes both tables with one counter and would
    // run past the end of a shorter fixture.
    ASSERT_EQ (expected.size(), table.size());

    // JUCE 7 gives the keyboard's up/down button colours the numbers of its KeyboardComponentBase; the
    // table names the ids, so these two rows are checked under JUCE 7's numbers.
    const std::map<juce::String, int> renumbered { { "MidiKeyboardComponent::upDownButtonBackgroundColourId", 0x1004000 },
                                                   { "MidiKeyboardComponent::upDownButtonArrowColourId", 0x1004001 } };

    // Rows are compared by position, so reordering the colour table fails here even if its
    // contents stay the same.
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = expected[i];
        const auto it = renumbered.find (row.idName);
        const int id = it != renumbered.end() ? it->second : row.colourId;
        EXPECT_EQ (table[i].colourId, id) << "row " << row.row << " " << row.idName;
        EXPECT_EQ (table[i].argb, row.argb) << "row " << row.row << " " << row.idName;
        // The first two checks look at the static table; this one asks the look itself, which
        // proves that the row was also applied and that no later row overwrote it.
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), row.argb) << row.idName;
    }

    // An id the table leaves out keeps JUCE's V4 value.
    juce::LookAndFeel_V4 v4;
    EXPECT_EQ (lookAndFeel.findColour (juce::ToggleButton::tickColourId), v4.findColour (juce::ToggleButton::tickColourId));
}

TEST_F (LookAndFeelCustomTest, ColourArithmeticSaturatesAndFloorsPerChannel)
{
    // One row of arithmetic: sum selects colourSum or colourDifference, and the three numbers are
    // ARGB values with alpha in the top byte.
    struct Case
    {
        bool sum;
        juce::uint32 a, b, expected;
    };
    // Alpha takes part like the other channels. In the second row 0x50 - 0x10 leaves 0x40, while
    // 0x30 - 0x40 and 0x10 - 0x20 both stop at 0, and the alpha stays 0xff because the second
    // operand's is 0. In the fifth row 64 + 32 gives int(96.4) = 96, which is 0x60.
    const Case cases[] = {
        { false, 0xff020202, 0x00040404, 0xff000000 }, // never wraps below zero
        { false, 0xff503010, 0x00104020, 0xff400000 }, // channels floor independently
        { true, 0xff101010, 0x001e1e1e, 0xff2e2e2e },
        { true, 0xfff0f080, 0x00202020, 0xffffffa0 }, // saturates at 0xff
        { true, 0x40000000, 0x20000000, 0x60000000 },  // alpha int((a + b) / 255 x 255.996)
        { true, 0x80000000, 0x80000000, 0xff000000 },  // ... clamped to 0xff
        { false, 0x80000000, 0x40000000, 0x40000000 },
        { false, 0x40000000, 0x80000000, 0x00000000 },
    };
    for (const auto& c : cases)
    {
        const auto result = c.sum ? LookAndFeelCustom::colourSum (juce::Colour (c.a), juce::Colour (c.b))
                                  : LookAndFeelCustom::colourDifference (juce::Colour (c.a), juce::Colour (c.b));
        // std::hex prints the operands of a failing row in the notation of the table above, so the
        // row can be found by searching for them.
        EXPECT_EQ (result.getARGB(), c.expected) << std::hex << c.a << (c.sum ? " + " : " - ") << c.b;
    }
}

TEST_F (LookAndFeelCustomTest, EveryFontIsTheEmbeddedRegularFaceAndNoShadowerIsMade)
{
    // The request names another family and a bold style on purpose; comparing the typeface
    // pointers shows that neither has an influence on the result.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font ("Serif", 12.0f, juce::Font::bold)), EmbeddedFonts::getInstance()->regular);
    juce::Component component;
    EXPECT_EQ (lookAndFeel.createDropShadowerForComponent (component), nullptr);
}

//==============================================================================
// Toggles use fixed pixel sizes: the same 20-pixel box and 18-pixel text at every scale.
TEST_P (ScaledLookAndFeelCustomTest, ToggleBoxAndTextIgnoreTheScale)
{
    // Both buttons are painted into one recorder, so index 0 of the fills is the plain box and
    // index 1 the radio box. The glyph runs alternate in the same way: tick, caption, dot,
    // caption.
    juce::ToggleButton plain ("Auto");
    plain.setBounds (0, 0, 150, 30);
    plain.setToggleState (true, juce::dontSendNotification);
    juce::ToggleButton radio ("Left");
    radio.setBounds (0, 0, 150, 24);
    // A group id other than 0 is what makes JUCE treat the button as a radio button; the number
    // itself has no further meaning here.
    radio.setRadioGroupId (3);
    radio.setToggleState (true, juce::dontSendNotification);
    {
        juce::Graphics g (recorder);
        lookAndFeel.drawToggleButton (g, plain, false, false);
        // The radio button is painted as highlighted and the plain one is not, which goes with the
        // lighter grey expected for the second fill.
        lookAndFeel.drawToggleButton (g, radio, true, false);
    }

    const auto fills = recorder.fills();
    ASSERT_EQ (fills.size(), 2u);
    ASSERT_TRUE (fills[0]->roundedRect && fills[1]->roundedRect);
    // The box is centred vertically: (30 - 20) / 2 = 5 here, and (24 - 20) / 2 = 2 for the lower
    // radio button.
    EXPECT_EQ (fills[0]->roundedRect->area, juce::Rectangle<float> (0, 5, 20, 20));
    EXPECT_FLOAT_EQ (fills[0]->roundedRect->cornerWidth, 5.0f);
    EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0x4c303030));
    EXPECT_EQ (fills[1]->roundedRect->area, juce::Rectangle<float> (0, 2, 20, 20));
    EXPECT_FLOAT_EQ (fills[1]->roundedRect->cornerWidth, 10.0f); // a circle for a radio button
    EXPECT_EQ (fills[1]->fill.colour, juce::Colour (0x4c5f5f5f));

    const auto runs = recorder.glyphRuns();
    ASSERT_EQ (runs.size(), 4u);
    EXPECT_EQ (runs[0].glyphs, std::vector<int> { 0xf00c });
    EXPECT_EQ (runs[0].typefaceName, "FontAwesome");
    // The mark follows the height of the button and not the scale: 0.42 x 30 = 12.6 for the tick,
    // and 0.28 x 24 = 6.72 for the dot.
    EXPECT_FLOAT_EQ (runs[0].height, 0.42f * 30.0f);
    EXPECT_EQ (runs[1].text(), "Auto");
    EXPECT_EQ (runs[1].typefaceName, "Open Sans");
    EXPECT_FLOAT_EQ (runs[1].height, 18.0f);
    // The caption must leave at least 10 pixels free after the 20-pixel box.
    EXPECT_GE (runs[1].positions[0].x, 30.0f);
    EXPECT_EQ (runs[2].glyphs, std::vector<int> { 0xf111 });
    EXPECT_FLOAT_EQ (runs[2].height, 0.28f * 24.0f);
    EXPECT_FLOAT_EQ (runs[3].height, 18.0f);
}

TEST_P (ScaledLookAndFeelCustomTest, SliderTextBoxAndLayoutFollowTheScale)
{
    juce::Slider knob ("Drive");
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 200, 22);
    knob.setBounds (0, 0, 120, 100);

    // The look hands over a newly made label that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<juce::Label> box (lookAndFeel.createSliderTextBox (knob));
    // The sizes are 64 x 20 times the scale, one entry for each scale the suite is instantiated
    // with.
    const int boxWidth[] = { 64, 80, 96 };
    const int boxHeight[] = { 20, 25, 30 };
    // Comparing floats exactly works because 1, 1.25 and 1.5 have exact binary forms. Any further
    // scale added to the suite would fall through to the last entry, so the arrays and this choice
    // must grow with it.
    const int i = s() == 1.0f ? 0 : s() == 1.25f ? 1 : 2;
    EXPECT_EQ (box->getWidth(), boxWidth[i]);
    EXPECT_EQ (box->getHeight(), boxHeight[i]);
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 15.0f * s());
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), Palette::charcoal);
    EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId).getAlpha(), 255);

    // A box below the knob sits at 59 % of the free height, over the knob, which keeps the full height.
    const auto layout = lookAndFeel.getSliderLayout (knob);
    // The slider asks for 200 pixels but gets no more than the look's own box width, while its
    // height of 22 is kept. At scale 1 the box is 64 wide and starts at x = (120 - 64) / 2 = 28
    // and y = int(0.59 x 78) = 46.
    const int width = std::min (200, boxWidth[i]);
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> ((120 - width) / 2, (int) (0.59f * (100 - 22)), width, 22));
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 120, 100));

    // A horizontal slider with its box at the left loses the box width and the thumb insets.
    juce::Slider fader;
    fader.setSliderStyle (juce::Slider::LinearHorizontal);
    fader.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 70, 20);
    fader.setBounds (0, 0, 300, 40);
    const auto faderLayout = lookAndFeel.getSliderLayout (fader);
    // Here the cap depends on the scale: at 1 the look's 64 is the smaller width, at 1.25 and 1.5
    // the requested 70 is.
    const int faderBox = std::min (70, boxWidth[i]);
    // The inset is truncated once and then taken off at both ends. At scale 1 it is 8, so the
    // track starts at 64 + 8 = 72 and is 300 - 64 - 16 = 220 wide; at 1.25 it is 10, giving 80 and
    // 210.
    const int inset = (int) (8.5f * s());
    EXPECT_EQ (faderLayout.textBoxBounds, juce::Rectangle<int> (0, (int) (0.59f * (40 - 20)), faderBox, 20));
    EXPECT_EQ (faderLayout.sliderBounds, juce::Rectangle<int> (faderBox + inset, 0, 300 - faderBox - 2 * inset, 40));
    EXPECT_EQ (lookAndFeel.getSliderThumbRadius (fader), (int) (8.5f * s()));
}

INSTANTIATE_TEST_SUITE_P (Scales, ScaledLookAndFeelCustomTest, ::testing::Values (1.0f, 1.25f, 1.5f), scaleName);

//==============================================================================
TEST_F (LookAndFeelCustomTest, BarSlidersDrawNothingAndTakeTheWholeAreaForTheirText)
{
    juce::Slider bar;
    bar.setSliderStyle (juce::Slider::LinearBar);
    bar.setBounds (0, 0, 90, 24);
    {
        juce::Graphics g (recorder);
        lookAndFeel.drawLinearSlider (g, 0, 0, 90, 24, 40.0f, 0.0f, 90.0f, juce::Slider::LinearBar, bar);
        lookAndFeel.drawLinearSlider (g, 0, 0, 24, 90, 40.0f, 0.0f, 90.0f, juce::Slider::LinearBarVertical, bar);
    }
    // Checking all operations, not just the fills, also rules out text and any other recorded
    // drawing.
    EXPECT_TRUE (recorder.operations().empty());

    const auto layout = lookAndFeel.getSliderLayout (bar);
    EXPECT_EQ (layout.textBoxBounds, bar.getLocalBounds());
    // The slider area is one pixel smaller on each side, (1, 1, 88, 22), whereas the text box
    // covers the full 90 x 24.
    EXPECT_EQ (layout.sliderBounds, bar.getLocalBounds().reduced (1));

    std::unique_ptr<juce::Label> box (lookAndFeel.createSliderTextBox (bar));
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), Palette::transparent);
    // The editor behind the text is about 70 % opaque on a bar, while the knob's box in the scaled
    // test expects a fully opaque one.
    EXPECT_EQ (box->findColour (juce::TextEditor::backgroundColourId).getAlpha(), 179);
}

TEST_F (LookAndFeelCustomTest, PopupMenuSizesAndSeparator)
{
    int w = 0, h = 0;
    // With no standard height given, a separator is 10 high; with one it takes half of it, so 24
    // gives 12 below.
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 10);
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 24, w, h);
    EXPECT_EQ (h, 12);

    // The standard height of 99 is there to be ignored: the row height comes from the 17-pixel
    // font alone, and the width adds one row height on either side of the text.
    lookAndFeel.getIdealPopupMenuItemSize ("Save preset", false, 99, w, h);
    const auto bold = EmbeddedFonts::getBoldFont (17.0f);
    EXPECT_EQ (h, 26); // round (1.5 x 17) = round (25.5), ties to even
    EXPECT_EQ (w, bold.getStringWidth ("Save preset") + 2 * h);

    {
        juce::Graphics g (recorder);
        lookAndFeel.drawPopupMenuItem (g, { 0, 10, 200, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    const auto fills = recorder.fills();
    ASSERT_EQ (fills.size(), 1u);
    // The line keeps 5 pixels clear at both ends, 200 - 10 = 190, and sits at 10 + 9 / 2 = 14 in
    // whole numbers.
    EXPECT_EQ (fills[0]->bounds, juce::Rectangle<float> (5, 14, 190, 1));
    EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0x4c000000));
}

TEST_F (LookAndFeelCustomTest, OnlyEditableLabelsGetABox)
{
    juce::Label plain ({}, "Speed");
    plain.setBounds (0, 0, 100, 24);
    juce::Label editable ({}, "Title");
    editable.setBounds (0, 0, 100, 24);
    // Editing on a double click alone is enough to count as editable. The label is disabled as
    // well, so the same paint shows that the box keeps its full colour while the text fades.
    editable.setEditable (false, true);
    editable.setEnabled (false);
    {
        juce::Graphics g (recorder);
        lookAndFeel.drawLabel (g, plain);
    }
    EXPECT_TRUE (recorder.fills().empty());
    ASSERT_EQ (recorder.glyphRuns().size(), 1u);
    EXPECT_EQ (recorder.glyphRuns()[0].fill.colour, juce::Colours::white);

    // Without this the plain label's glyph run would still be there, and the count of one below
    // would fail.
    recorder.clear();
    {
        juce::Graphics g (recorder);
        lookAndFeel.drawLabel (g, editable);
    }
    const auto fills = recorder.fills();
    ASSERT_EQ (fills.size(), 1u);
    ASSERT_TRUE (fills[0]->roundedRect);
    // The box leaves 1.5 pixels free above and below, so 21 of the 24 remain.
    EXPECT_EQ (fills[0]->roundedRect->area, juce::Rectangle<float> (0, 1.5f, 100, 21));
    EXPECT_EQ (fills[0]->fill.colour, Palette::charcoal);
    ASSERT_EQ (recorder.glyphRuns().size(), 1u);
    EXPECT_EQ (recorder.glyphRuns()[0].fill.colour.getAlpha(), 127); // disabled text at half alpha, truncated
}

TEST_F (LookAndFeelCustomTest, DisabledComboBoxDrawsBodyAndArrowAtThirtyPercent)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 120, 26);
    for (bool enabled : { true, false })
    {
        box.setEnabled (enabled);
        recorder.clear();
        {
            juce::Graphics g (recorder);
            lookAndFeel.drawComboBox (g, 120, 26, false, 0, 0, 0, 0, box);
        }
        const auto fills = recorder.fills();
        ASSERT_EQ (fills.size(), 2u);
        EXPECT_EQ (fills[0]->roundedRect->area, juce::Rectangle<float> (0, 1.5f, 120, 23));
        // Disabling multiplies both alphas by 0.3 and truncates: 255 gives int(76.5) = 76, and the
        // arrow's 127 gives 38.
        EXPECT_EQ (fills[0]->fill.colour.getAlpha(), enabled ? 255 : 76);
        EXPECT_EQ (fills[1]->bounds, juce::Rectangle<float> (108, 11, 6, 5)); // the arrow, 6 x 5
        EXPECT_EQ (fills[1]->fill.colour.getAlpha(), enabled ? 127 : 38);
    }
}
