// Gallery page of the light context-menu look.
#include "tools/gallery/GalleryWidgets.h"
#include "ui/LookAndFeelContextMenu.h"

namespace
{
    const gallery::Registration contextMenu ("ui", "LookAndFeelContextMenu", [] (float scale)
    {
        using B = juce::Button;
        using Item = gallery::MenuItem;
        // Declared before the sheet because the menu, arrow and tooltip painters refer to it until
        // render returns.
        LookAndFeelContextMenu lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, juce::Colour (0xff8a8f94));

        sheet.addRow ("Popup menu: header, items, separator, sub-menu, shortcut; and its scroll arrows");
        // Covers the item flags one by one, plus a disabled item under the mouse (inactive |
        // highlighted), where the look has to combine two states.
        gallery::addMenu (sheet, lookAndFeel, "standard item height 0", 220, 196,
                          { { "State", Item::header },
                            { "Copy state", 0, "Ctrl+C" },
                            { "Paste state", Item::highlighted, "Ctrl+V" },
                            { "Metric units", Item::ticked },
                            { "Reset playback", Item::inactive },
                            { "Undo (nothing to undo)", Item::inactive | Item::highlighted },
                            { "", Item::separator },
                            { "Scale", Item::subMenu },
                            { "Help" } });
        // The final 24 reaches getIdealPopupMenuItemSize as the standard item height, where the
        // menu above passes 0.
        gallery::addMenu (sheet, lookAndFeel, "standard item height 24", 220, 84,
                          { { "Copy state" }, { "Paste state", Item::highlighted }, { "", Item::separator }, { "Rename instance" } }, 24);
        sheet.addPainter ("scroll arrows: up, down", 120, 60, [&lookAndFeel] (juce::Graphics& g, juce::Rectangle<int> area)
        {
            g.setOrigin (area.getPosition());
            lookAndFeel.drawPopupMenuBackground (g, area.getWidth(), area.getHeight());
            lookAndFeel.drawPopupMenuUpDownArrow (g, area.getWidth(), area.getHeight() / 2, true);
            // setOrigin adds to the current origin, so this moves down by half the cell, 30 pixels
            // at scale 1.0, and the second arrow fills the lower half.
            g.setOrigin ({ 0, area.getHeight() / 2 });
            lookAndFeel.drawPopupMenuUpDownArrow (g, area.getWidth(), area.getHeight() / 2, false);
        });

        sheet.addRow ("Text and toggle buttons (shadowed text, no body), tooltip");
        // The colour is set on the button itself, where it takes precedence over the
        // look-and-feel's colour for that ID.
        auto textButton = [] (const juce::String& text, B::ButtonState state, bool enabled = true)
        {
            auto b = gallery::button<juce::TextButton> (text, state, false, enabled);
            b->setColour (juce::TextButton::textColourOffId, juce::Colour (0xff333333));
            return b;
        };
        sheet.add ("text button", textButton ("Apply", B::buttonNormal), 90, 24);
        sheet.add ("down", textButton ("Apply", B::buttonDown), 90, 24);
        sheet.add ("disabled", textButton ("Apply", B::buttonNormal, false), 90, 24);
        // Built apart from the add call because its colour has to be set while the page still owns
        // it; the move then hands it to the sheet.
        auto toggle = gallery::button<juce::ToggleButton> ("Always on top", B::buttonNormal, true);
        toggle->setColour (juce::ToggleButton::textColourId, juce::Colour (0xff333333));
        sheet.add ("toggle", std::move (toggle), 140, 24);
        gallery::addTooltip (sheet, lookAndFeel, "tooltip", "Copies the plug-in state to the clipboard as one line of text", 220, 40);

        // The buttons of this page are in the sheet by now; their noted states have to be applied
        // before the picture is taken.
        gallery::showButtonStates (sheet);
        return sheet.render (lookAndFeel);
    });
}
