/*
 * Checks the preset box's state menu at two levels: as built and as opened by a right click. The
 * first two tests flip the box's public flags, call buildStateMenu and compare the flattened
 * items, so no menu window is needed. The last test opens the real menu inside MenuHost, which
 * records each id handed back to it. There the menu has to be dismissed before messages run, and
 * messages have to run before the results are read.
 */
#include "editor/PresetComboBox.h"
#include "tests/editor/EditorTestKit.h"
#include "tests/support/SyntheticMouse.h"

namespace
{
    using PresetComboBoxTest = testsupport::GuiTest;

    struct MenuHost : juce::Component, PresetComboBox::StateMenuHandler
    {
        MenuHost() { addAndMakeVisible (box); box.setBounds (10, 10, 200, 22); setSize (300, 100); }
        void handleStateMenuResult (int id, juce::Component* component) override
        {
            results.push_back (id);
            EXPECT_EQ (component, &box);
        }
        PresetComboBox box;
        std::vector<int> results;
    };

    struct Item
    {
        int id;
        juce::String text;
        bool enabled;
    };

    // Flattens a menu into plain copies in display order, so the result does not depend on the
    // menu living on. A separator is given the id -1, which lets callers check its position along
    // with the real items.
    std::vector<Item> itemsOf (const juce::PopupMenu& menu)
    {
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& item = it.getItem();
            EXPECT_FALSE (item.isTicked);
            items.push_back ({ item.isSeparator ? -1 : item.itemID, item.text, item.isEnabled });
        }
        return items;
    }
}

TEST_F (PresetComboBoxTest, StateMenuHoldsOnlyResetUntilPresetItemsAreShown)
{
    PresetComboBox box;
    auto items = itemsOf (box.buildStateMenu());
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].id, 1);
    EXPECT_EQ (items[0].text, "Reset to Original State");
    EXPECT_FALSE (items[0].enabled);

    box.presetItemsShown = true;
    box.resetEnabled = true;
    items = itemsOf (box.buildStateMenu());
    // Display order differs from id order: 8 and 9 come before 5, 6 and 7, so an item's position
    // can't be derived from its id.
    std::vector<std::pair<int, juce::String>> expected { { 1, "Reset to Original State" },
                                                          { -1, "" },
                                                          { 2, "Save As New Global User Preset..." },
                                                          { 3, "Overwrite/Rename Selected User Preset..." },
                                                          { 4, "Delete Selected User Preset" },
                                                          { -1, "" },
                                                          { 8, "Save As Default State" },
                                                          { 9, "Revert Default State To Factory Setting" },
                                                          { -1, "" },
                                                          { 5, "Copy State (Ctrl+C)" },
                                                          { 6, "Paste State (Ctrl+V)" },
                                                          { 7, "Share State..." } };
    // Stops on a size mismatch, since the loop below indexes both lists with the same i.
    ASSERT_EQ (items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].id, expected[i].first) << i;
        EXPECT_EQ (items[i].text, expected[i].second) << i;
    }
}

TEST_F (PresetComboBoxTest, FlagsEnableTheirItems)
{
    struct Case
    {
        bool* flag;
        int id;
    };
    PresetComboBox box;
    box.presetItemsShown = true;
    for (auto c : { Case { &box.resetEnabled, 1 }, { &box.userPresetSelected, 3 }, { &box.deleteEnabled, 4 }, { &box.revertEnabled, 9 } })
        for (bool on : { false, true })
        {
            *c.flag = on;
            // The menu is built anew after each flag change, because the copied items keep the
            // enabled state they had when built.
            for (auto& item : itemsOf (box.buildStateMenu()))
            {
                if (item.id < 0)
                    continue;
                // Just the item tied to the flag may follow it; 2 and 5 to 8 stay enabled
                // throughout. With deleteEnabled on, item 4 is expected enabled, 5 enabled and 3
                // disabled.
                const bool expected = item.id == c.id ? on : (item.id == 2 || (item.id >= 5 && item.id <= 8));
                EXPECT_EQ (item.enabled, expected) << "item " << item.id << " with flag of item " << c.id << " " << on;
            }
            *c.flag = false;
        }
}

TEST_F (PresetComboBoxTest, RightClickOpensTheMenuOnlyWhenEnabledAndADismissReachesTheEditorAsZero)
{
    MenuHost host;
    host.addToDesktop (0);
    host.setVisible (true);
    testsupport::SyntheticMouse mouse;

    // The menu opens synchronously inside mouseDown; it is dismissed before any message runs, since another
    // process taking the X focus would make JUCE close it on its own.
    host.box.setEnabled (false);
    host.box.mouseDown (mouse.event (host.box, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    // The return value tells whether a menu was open, and the call also closes one opened by
    // mistake.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "a disabled box opened its menu";
    editortest::pump (30);
    EXPECT_TRUE (host.results.empty());

    host.box.setEnabled (true);
    host.box.mouseDown (mouse.event (host.box, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    editortest::pump (30);
    // JUCE reports a menu closed without a choice as 0, so no real item may use that id.
    EXPECT_EQ (host.results, std::vector<int> { 0 });

    // A menu whose box is gone delivers nothing.
    auto box = std::make_unique<PresetComboBox>();
    // The host does not own this box; its destruction below also removes it from the host's
    // children.
    host.addChildComponent (*box);
    box->showStateMenu();
    box.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    editortest::pump (30);
    // Still the single 0 from the first dismissal; a late result would append a second entry.
    EXPECT_EQ (host.results, std::vector<int> { 0 });
    host.removeFromDesktop();
}
