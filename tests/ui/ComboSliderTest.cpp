/*
 * Drives a four-item ComboSlider with synthetic mouse events and reads back the selected index and
 * whether the popup is open. The fixture builds the box at index 0, dragBy plays a whole press,
 * drag and release, and label finds the child that wheel events must come from. Within a test the
 * selection carries over from one gesture to the next, so the order of the steps matters.
 */
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SyntheticMouse.h"
#include "ui/ComboSlider.h"

using testsupport::SyntheticMouse;
using Mods = juce::ModifierKeys;

namespace
{
    struct ComboSliderTest : testsupport::GuiTest
    {
        ComboSliderTest()
        {
            // Item ids start at 1 because JUCE keeps id 0 for "nothing selected"; the tests use
            // indices, which start at 0.
            combo.addItemList ({ "7\"", "10\"", "12\"", "16\"" }, 1);
            combo.setSelectedItemIndex (0, juce::dontSendNotification);
            combo.setBounds (0, 0, 100, 24);
        }
        // A test may end with the list open, so it is closed while the box still exists.
        ~ComboSliderTest() override { combo.hidePopup(); }

        /** A vertical drag from y 10 to 10 + travel, one event every 10 px (as a mouse sends them). */
        void dragBy (int travel, Mods mods = {})
        {
            combo.mouseDown (mouse.event (combo, { 50, 10 }, mods.withFlags (Mods::leftButtonModifier)));
            const int step = travel < 0 ? -10 : 10;
            // A travel of -60 sends drags at y 0, -10 and so on to -50. A travel of 0 sends none,
            // leaving a plain press and release.
            for (int dy = step; std::abs (dy) <= std::abs (travel); dy += step)
                combo.mouseDrag (mouse.event (combo, { 50, (float) (10 + dy) }, mods.withFlags (Mods::leftButtonModifier), nullptr, 1, true));
            combo.mouseUp (mouse.event (combo, { 50, (float) (10 + travel) }, mods, nullptr, 1, travel != 0));
        }

        juce::Label& label()
        {
            // The box keeps its text label as a private child, so it is found by type; throwing
            // makes a missing label fail the test at once.
            for (auto* child : combo.getChildren())
                if (auto* l = dynamic_cast<juce::Label*> (child))
                    return *l;
            throw std::logic_error ("no label");
        }

        ComboSlider combo;
        SyntheticMouse mouse;
    };
}

TEST_F (ComboSliderTest, EveryFiftyPixelsOfDragMoveOneItemAndNothingWraps)
{
    // 120 px holds two whole steps of 50, so index 0 becomes 2 and the remaining 20 px are
    // dropped.
    dragBy (120);
    EXPECT_EQ (combo.getSelectedItemIndex(), 2);
    EXPECT_FALSE (combo.isPopupActive());

    dragBy (-60);
    EXPECT_EQ (combo.getSelectedItemIndex(), 1);
    // Four steps up from index 1 would pass the start of the list, so the selection stops at 0;
    // the 400 px drag below stops at 3 in the same way.
    dragBy (-200);
    EXPECT_EQ (combo.getSelectedItemIndex(), 0);
    dragBy (400);
    EXPECT_EQ (combo.getSelectedItemIndex(), 3);
    dragBy (50);
    EXPECT_EQ (combo.getSelectedItemIndex(), 3);
}

TEST_F (ComboSliderTest, APlainClickOpensTheListOnReleaseAndAnAltClickSelectsTheFirstItem)
{
    combo.mouseDown (mouse.event (combo, { 50, 10 }, Mods::leftButtonModifier));
    // The press alone must not open the list, since it could still become a drag.
    EXPECT_FALSE (combo.isPopupActive());
    combo.mouseUp (mouse.event (combo, { 50, 10 }));
    EXPECT_TRUE (combo.isPopupActive());
    combo.hidePopup();

    // Starting from index 2 makes the jump to the first item visible.
    combo.setSelectedItemIndex (2, juce::dontSendNotification);
    combo.mouseDown (mouse.event (combo, { 50, 10 }, Mods (Mods::leftButtonModifier | Mods::altModifier)));
    combo.mouseUp (mouse.event (combo, { 50, 10 }, Mods::altModifier));
    EXPECT_EQ (combo.getSelectedItemIndex(), 0);
    EXPECT_FALSE (combo.isPopupActive());

    // The Alt-click is forgotten on release: the next plain click opens the list again.
    combo.mouseDown (mouse.event (combo, { 50, 10 }, Mods::leftButtonModifier));
    combo.mouseUp (mouse.event (combo, { 50, 10 }));
    EXPECT_TRUE (combo.isPopupActive());
}

TEST_F (ComboSliderTest, WheelMovesOneItemPerNotchFromItsLabelOnly)
{
    auto& text = label();
    // The event goes to the box in each call; "from" sets the component it originates from, which
    // decides whether the box reacts.
    const auto notch = [&] (float deltaY, juce::Component* from, bool smooth = false, bool reversed = false)
    {
        combo.mouseWheelMove (mouse.event (combo, { 50, 10 }, {}, from), SyntheticMouse::wheel (deltaY, smooth, reversed));
    };

    notch (-0.2f, &text);
    EXPECT_EQ (combo.getSelectedItemIndex(), 1);
    // The reversed flag turns the same negative delta around, so the selection goes back from 1 to
    // 0.
    notch (-0.2f, &text, false, true);
    EXPECT_EQ (combo.getSelectedItemIndex(), 0);
    notch (0.2f, &text);
    EXPECT_EQ (combo.getSelectedItemIndex(), 0) << "never wraps to the last item";

    notch (-0.2f, &text, true);
    notch (-0.2f, &combo);
    EXPECT_EQ (combo.getSelectedItemIndex(), 0) << "smooth events and events on the box itself do nothing";

    // The label also reports the wheel as its mouse listener: that copy does nothing.
    combo.mouseWheelMove (mouse.event (text, { 50, 10 }), SyntheticMouse::wheel (-0.2f));
    EXPECT_EQ (combo.getSelectedItemIndex(), 0);

    // At the last index a downward notch has nowhere to go and must leave the selection at 3.
    combo.setSelectedItemIndex (3, juce::dontSendNotification);
    notch (-0.2f, &text);
    EXPECT_EQ (combo.getSelectedItemIndex(), 3) << "never wraps to the first item";
}
