/*
 * Paints the toggle in both states at 300 x 60 and checks, from the recorded glyphs and fill, that
 * its two words change sides while the shape between them stays put.
 */
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "ui/MouseToggleButton.h"

using testsupport::RecordingGraphicsContext;

namespace
{
    using MouseToggleButtonTest = testsupport::GuiTest;
}

TEST_F (MouseToggleButtonTest, SwapsItsWordsAroundTheMouse)
{
    for (bool on : { true, false })
    {
        SCOPED_TRACE (on ? "on" : "off");
        MouseToggleButton toggle;
        toggle.setBounds (0, 0, 300, 60);
        toggle.setToggleState (on, juce::dontSendNotification);

        RecordingGraphicsContext recorder;
        {
            juce::Graphics g (recorder);
            toggle.paintButton (g, false, false);
        }

        // Two passes of both words: the white edge one pixel up, then the black text on baseline h / 3.
        const auto runs = recorder.glyphRuns();
        ASSERT_EQ (runs.size(), 2u);
        const juce::String left = on ? "Continuous" : "Stepped", right = on ? "Stepped" : "Continuous";
        for (size_t pass = 0; pass < 2; ++pass)
        {
            const auto& run = runs[pass];
            EXPECT_TRUE (run.showsText (left + right));
            EXPECT_EQ (run.fill.colour, juce::Colour (pass == 0 ? 0xffffffffu : 0xff000000u));
            EXPECT_EQ (run.height, 15.0f);
            EXPECT_EQ (run.positions.front().y, pass == 0 ? 19.0f : 20.0f);
            // The left word ends at 0.3 w, the right word starts at 0.7 w.
            const auto rightStart = run.positions[(size_t) left.length()];
            // Indexing by left.length() works because the words hold no spaces, so each character
            // has its glyph. 0.7 * 300 is 210.
            EXPECT_EQ (rightStart.x, 210.0f);
            // Positions are glyph origins, so the last left letter must start before 0.3 * 300 =
            // 90, where the word ends.
            EXPECT_LT (run.positions[(size_t) left.length() - 1].x, 90.0f);
        }

        const auto fills = recorder.fills();
        ASSERT_EQ (fills.size(), 1u);
        EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0xff202020));
        // The box covers 0.2 to 0.8 of the width, centred on 150. The shape fills the height of 60
        // but may be narrower than the box; 0.01 absorbs float error.
        const juce::Rectangle<float> mouseBox (60, 0, 180, 60);
        EXPECT_TRUE (mouseBox.expanded (0.01f).contains (fills[0]->bounds));
        EXPECT_NEAR (fills[0]->bounds.getHeight(), 60.0f, 0.01f);
        EXPECT_NEAR (fills[0]->bounds.getCentreX(), 150.0f, 0.01f);
    }
}
