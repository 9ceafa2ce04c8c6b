/*
 * Checks three panel faces by recording their painting, their repaint requests and their listener
 * calls. The caption panel is judged by its layers of fill, and the state block by its colour and
 * by how often it asks to be repainted. The cycling panel uses the same listener interface as the
 * meter background, but it moves forward on a press and wraps at the end of its names.
 */
#include "product_editor/CaptionStateBlock.h"
#include "product_editor/CyclingModePanel.h"
#include "product_editor/DarkPanel.h"
#include "tests/product_editor/MeterTestKit.h"
#include "tests/support/SyntheticMouse.h"

#include <gmock/gmock.h>

using namespace metertest;

namespace
{
    using PanelFacesTest = testsupport::GuiTest;
}

TEST_F (PanelFacesTest, TheDarkPanelStacksThreeRoundedLayersUnderItsCaption)
{
    DarkPanel panel;
    panel.setScale (1.5f);
    panel.setBounds (0, 0, 90, 60);
    panel.setCaption ("PEAK");
    RecordingGraphicsContext recorder;
    recordPaint (panel, recorder);
    const auto fills = recorder.fills();
    ASSERT_EQ (fills.size(), 3u);
    const juce::uint32 colours[] = { 0xff343434, 0xff303030, 0xff151515 };
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (fills[(size_t) i]->roundedRect.has_value());
        // Layer i is inset by i whole pixels whatever the scale, so the third covers (2, 2, 86,
        // 56). The corner does scale, to 7.5, and is the same for the three layers.
        EXPECT_EQ (fills[(size_t) i]->roundedRect->area, juce::Rectangle<float> (0, 0, 90, 60).reduced ((float) i));
        EXPECT_FLOAT_EQ (fills[(size_t) i]->roundedRect->cornerWidth, 7.5f);
        EXPECT_EQ (fills[(size_t) i]->fill.colour, juce::Colour (colours[i]));
    }
    const auto runs = recorder.glyphRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_EQ (runs[0].fill.colour, juce::Colour (0xfff2f2f2));
    EXPECT_FLOAT_EQ (runs[0].height, 11.5f * 1.5f);
}

TEST_F (PanelFacesTest, TheStateBlockTakesItsColourFromTheFlagAndRepaintsOnlyOnAChange)
{
    CaptionStateBlock block;
    block.setBounds (0, 0, 40, 16);
    block.setText ("CLIP");
    auto& repaints = RepaintRecorder::install (block);
    // The block starts in the off state, so this call changes nothing and must not repaint.
    block.setState (false);
    EXPECT_TRUE (repaints.areas.empty());
    block.setState (true);
    EXPECT_EQ (repaints.areas.size(), 1u);
    // Removes and deletes the recorder before the block is painted for real; repaints is invalid
    // from here on.
    block.setCachedComponentImage (nullptr);
    RecordingGraphicsContext recorder;
    recordPaint (block, recorder);
    EXPECT_EQ (recorder.fills()[0]->fill.colour, block.onColour);
    EXPECT_EQ (recorder.glyphRuns()[0].text(), "CLIP");
}

TEST_F (PanelFacesTest, TheCyclingPanelAdvancesWithWrapAndItsTopStripOnlyNotifies)
{
    struct Log : MeterBackground::Listener
    {
        void meterModeChanged (MeterBackground* b) override { indexes.push_back (b->getSelectedIndex()); }
        void meterAltClicked (MeterBackground*) override {}
        std::vector<int> indexes;
    } log;

    CyclingModePanel panel;
    panel.setBounds (0, 0, 60, 100);
    panel.setModeNames ({ "A", "B", "C" });
    panel.addListener (&log);
    testsupport::SyntheticMouse mouse;
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    for (const float y : { 50.0f, 90.0f, 10.0f, 30.0f, 23.0f })
        panel.mouseDown (mouse.event (panel, { 20, y }, left));
    // The presses at 50 and 90 step to 1 and 2. The one at 10 lies in the top strip and reports 2
    // again, 30 wraps from 2 to 0, and 23 is still in the strip and reports 0.
    EXPECT_THAT (log.indexes, ::testing::ElementsAre (1, 2, 2, 0, 0));
}
