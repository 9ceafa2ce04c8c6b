/*
 * Checks a configuration panel that starts hidden, lays out its children by scale and is closed by
 * its own button. Closing also switches off the button that opened it, without a click
 * notification, so the opener's listeners don't react a second time. The frame is drawn by a
 * static function, which lets its test record the drawing without building a panel.
 */
#include "product_editor/ModelConfigPanel.h"
#include "tests/product_editor/MeterTestKit.h"

#include <gmock/gmock.h>

using namespace metertest;

namespace
{
    using ModelConfigPanelTest = testsupport::GuiTest;

    // Counts clicks only, which separates a notified click from a silent change of the toggle
    // state.
    struct OpenerListener : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++clicks; }
        void buttonStateChanged (juce::Button*) override {}
        int clicks = 0;
    };
}

TEST_F (ModelConfigPanelTest, LaysOutIconTitleAndCloseButtonFromTheScaledTerms)
{
    ModelConfigPanel panel;
    EXPECT_FALSE (panel.isVisible()) << "hidden at construction";
    panel.setScale (1.25f);
    panel.setBounds (0, 0, 400, 300);
    EXPECT_EQ (panel.getIconLabel().getBounds(), juce::Rectangle<int> (19, 15, 38, 25));
    EXPECT_EQ (panel.getTitleLabel().getBounds(), juce::Rectangle<int> (48, 15, 200, 25));
    // The right edge is at 350 + 40 = 390, which leaves 10 px to the panel's edge at 400.
    EXPECT_EQ (panel.getCloseButton().getBounds(), juce::Rectangle<int> (350, 11, 40, 43));
    EXPECT_EQ (panel.getCloseButton().getButtonText(), juce::String::charToString (0xf00d));
}

TEST_F (ModelConfigPanelTest, TheCloseButtonHidesThePanelAndSwitchesTheOpenerOffSilently)
{
    juce::ToggleButton opener;
    // The click has to switch the toggle on, otherwise there would be no on state for the close
    // button to clear.
    opener.setClickingTogglesState (true);
    OpenerListener listener;
    opener.addListener (&listener);

    ModelConfigPanel panel;
    // The panel holds a plain pointer to the opener. The opener is declared first, so it outlives
    // the panel.
    panel.openerButton = &opener;
    opener.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // triggerClick is asynchronous
    ASSERT_TRUE (opener.getToggleState());
    ASSERT_EQ (listener.clicks, 1);
    panel.setVisible (true);

    panel.getCloseButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (opener.getToggleState());
    EXPECT_EQ (listener.clicks, 1) << "no click reaches the opener's listeners";
    // The listener is declared after the opener and is destroyed before it, so it has to be
    // removed while both exist.
    opener.removeListener (&listener);

    ModelConfigPanel alone; // no opener assigned: closing still works
    alone.setVisible (true);
    // Calling the handler directly needs no message loop, unlike triggerClick above.
    alone.buttonClicked (&alone.getCloseButton());
    EXPECT_FALSE (alone.isVisible());
}

TEST_F (ModelConfigPanelTest, EveryScaleCallReachesBothLooks)
{
    ModelConfigPanel panel;
    panel.setScale (1.5f);
    // A cast to a reference throws if the look is of another type, so a wrong look ends the test
    // here.
    auto& titleLook = dynamic_cast<juce::ScalableLookAndFeel&> (panel.getTitleLabel().getLookAndFeel());
    auto& iconLook = dynamic_cast<juce::ScalableLookAndFeel&> (panel.getIconLabel().getLookAndFeel());
    // The icon and the close button share one look, so two looks serve the three children.
    EXPECT_EQ (&iconLook, &panel.getCloseButton().getLookAndFeel());
    // Both looks are set out of step with the panel on purpose. If setScale returned early on an
    // unchanged scale, they would stay at 1.0.
    titleLook.scale = 1.0f;
    iconLook.scale = 1.0f;
    panel.setScale (1.5f); // the panel's own scale is unchanged
    EXPECT_EQ (titleLook.scale, 1.5f);
    EXPECT_EQ (iconLook.scale, 1.5f);
}

TEST_F (ModelConfigPanelTest, TheFrameIsARaisedRoundedBoxWithAShadowAndAnOutline)
{
    RecordingGraphicsContext recorder;
    {
        juce::Graphics g (recorder);
        ModelConfigPanel::drawFrame (g, 200, 100, 1.5f);
    }
    const auto& ops = recorder.operations();
    ASSERT_EQ (ops.size(), 3u);
    EXPECT_EQ (ops[0].kind, Kind::maskFill);
    // The shadow comes first, as a translucent black mask, so that the box and then the outline
    // are drawn over it.
    EXPECT_EQ (ops[0].fill.colour, juce::Colour (0x55000000));
    // m = R(6): the box (6, 6, 188, 88) with corners of 4.5, raised by 3.
    ASSERT_TRUE (ops[1].roundedRect.has_value());
    EXPECT_EQ (ops[1].roundedRect->area, juce::Rectangle<float> (6, 3, 188, 88));
    EXPECT_FLOAT_EQ (ops[1].roundedRect->cornerWidth, 4.5f);
    EXPECT_EQ (ops[1].fill.colour, juce::Colour (0xff343434));
    EXPECT_EQ (ops[2].fill.colour, juce::Colour (0xff3d3d3d));
    // The outline: 1.5 thick around the box moved by (0.5, -3.75).
    EXPECT_TRUE (nearRect (ops[2].bounds, juce::Rectangle<float> (6.5f, 2.25f, 188, 88).expanded (0.75f), 0.01f)) << ops[2].bounds.toString();

    // Smaller than its inset: an empty box, no negative sizes.
    recorder.clear();
    {
        juce::Graphics g (recorder);
        ModelConfigPanel::drawFrame (g, 5, 5, 1.0f);
    }
    for (const auto& op : recorder.operations())
        EXPECT_GE (op.bounds.getWidth(), 0.0f);
}
