/*
 * Supplies gallery pages with ready-made controls and with painted popup menus and tooltips. The
 * control factories hand back a unique_ptr for Sheet::add and pass dontSendNotification with their
 * values, so building a cell triggers no listener. addMenu and addTooltip register painters
 * instead: these call the look-and-feel's drawing methods directly, so no menu or tooltip window
 * opens. The painters run later, when the sheet is painted, and hold the look-and-feel by
 * reference, so it has to live until then. A page using button() adds its buttons, calls
 * showButtonStates, and then renders.
 */
#pragma once

#include "tools/gallery/Gallery.h"

/** Controls in a chosen state for gallery cells. A button takes the real mouse state whenever it is shown,
    so the helpers note the state in the component ID and showButtonStates applies it once the sheet holds
    the buttons. */
namespace gallery
{
    template <typename ButtonType>
    std::unique_ptr<ButtonType> button (const juce::String& text, juce::Button::ButtonState state, bool on = false, bool enabled = true,
                                        int radioGroup = 0)
    {
        auto b = std::make_unique<ButtonType> (text);
        b->setToggleState (on, juce::dontSendNotification);
        b->setEnabled (enabled);
        if (radioGroup != 0)
            b->setRadioGroupId (radioGroup, juce::dontSendNotification);
        /* The state travels as a decimal number, e.g. buttonDown becomes "2". Giving such a button
           another component ID afterwards loses the state. */
        b->setComponentID (juce::String ((int) state));
        return b;
    }

    /* Looks at direct children of the sheet, so a button nested inside another component keeps its
       own state. Call it after the last button is added and before Sheet::render. */
    inline void showButtonStates (Sheet& sheet)
    {
        for (auto* child : sheet.getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child))
                b->setState ((juce::Button::ButtonState) b->getComponentID().getIntValue());
    }

    /** A normalised rotary slider (0..1) with the given name and value. */
    inline std::unique_ptr<juce::Slider> rotary (const juce::String& name, double value, bool enabled = true)
    {
        auto slider = std::make_unique<juce::Slider> (name);
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 64, 20);
        /* Values are clamped and snapped to this range: 0.333 is shown as 0.33, and 1.7 as 1.0. */
        slider->setRange (0.0, 1.0, 0.01);
        slider->setValue (value, juce::dontSendNotification);
        slider->setEnabled (enabled);
        return slider;
    }

    inline std::unique_ptr<juce::Label> label (const juce::String& text, bool enabled = true, juce::BorderSize<int> border = { 1, 5, 1, 5 })
    {
        auto l = std::make_unique<juce::Label> ("", text);
        l->setEnabled (enabled);
        l->setBorderSize (border);
        return l;
    }

    /* selected is an item ID, not an index: IDs count from 1, so 2 picks the second item and 0
       leaves the box without a selection. */
    inline std::unique_ptr<juce::ComboBox> comboBox (juce::StringArray items, int selected, bool enabled = true)
    {
        auto box = std::make_unique<juce::ComboBox>();
        box->addItemList (items, 1);
        box->setSelectedId (selected, juce::dontSendNotification);
        box->setEnabled (enabled);
        return box;
    }

    /** A cell painting a popup menu (background and items) as the look-and-feel draws it. */
    struct MenuItem
    {
        /* Single bits, to be combined with |: inactive | highlighted is 6, for which is
           (highlighted) holds (6 & 4) and is (ticked) does not (6 & 8). */
        enum Flags
        {
            separator = 1,
            inactive = 2,
            highlighted = 4,
            ticked = 8,
            subMenu = 16,
            header = 32
        };

        /* Not explicit, so that pages can write an item as a plain brace list such as { "Help" }. */
        MenuItem (juce::String itemText, int itemFlags = 0, juce::String shortcutText = {})
            : text (std::move (itemText)), flags (itemFlags), shortcut (std::move (shortcutText))
        {
        }

        bool is (Flags f) const { return (flags & f) != 0; }

        juce::String text;
        int flags;
        juce::String shortcut;
    };
    inline void addMenu (Sheet& sheet, juce::LookAndFeel& lookAndFeel, const juce::String& caption, int width, int height,
                         std::vector<MenuItem> items, int standardItemHeight = 0)
    {
        /* items is copied into the painter because it runs after addMenu has returned. */
        sheet.addPainter (caption, width, height, [&lookAndFeel, items, standardItemHeight] (juce::Graphics& g, juce::Rectangle<int> area)
        {
            g.setOrigin (area.getPosition());
            std::vector<int> heights;
            /* Two pixels of border above and two below the items; the same border gives the start
               at y = 2 and the width less 4 further down. */
            int total = 4;
            for (const auto& item : items)
            {
                int w = 0, h = 0;
                lookAndFeel.getIdealPopupMenuItemSize (item.text, item.is (MenuItem::separator), standardItemHeight, w, h);
                /* A section header gets 1.3 times the ideal height, e.g. 26 for 20. The heights
                   are kept so that the drawing loop uses the same ones the background was sized
                   with. */
                heights.push_back (item.is (MenuItem::header) ? juce::roundToInt ((float) h * 1.3f) : h);
                total += heights.back();
            }
            const int menuWidth = area.getWidth();
            lookAndFeel.drawPopupMenuBackground (g, menuWidth, juce::jmin (total, area.getHeight()));

            int y = 2;
            for (size_t i = 0; i < items.size(); ++i)
            {
                const auto& item = items[i];
                const juce::Rectangle<int> r (2, y, menuWidth - 4, heights[i]);
                /* The header flag wins over the others, which are not looked at for such an item.
                   The flag says inactive while JUCE asks for active, hence the negation below. */
                if (item.is (MenuItem::header))
                    lookAndFeel.drawPopupMenuSectionHeader (g, r, item.text);
                else
                    lookAndFeel.drawPopupMenuItem (g, r, item.is (MenuItem::separator), ! item.is (MenuItem::inactive),
                                                   item.is (MenuItem::highlighted), item.is (MenuItem::ticked), item.is (MenuItem::subMenu),
                                                   item.text, item.shortcut, nullptr, nullptr);
                y += heights[i];
            }
        });
    }

    /** A cell painting the tooltip of text as the look-and-feel draws it, at the size it asks for. */
    inline void addTooltip (Sheet& sheet, juce::LookAndFeel& lookAndFeel, const juce::String& caption, const juce::String& text, int width,
                            int height)
    {
        sheet.addPainter (caption, width, height, [&lookAndFeel, text] (juce::Graphics& g, juce::Rectangle<int> area)
        {
            /* JUCE returns a rectangle placed near the given point; just its size matters here, as
               the tooltip is drawn from the cell's corner. */
            const auto size = lookAndFeel.getTooltipBounds (text, area.getPosition(), area).withZeroOrigin();
            g.setOrigin (area.getPosition());
            /* Keeps the drawing within the tooltip's own size, which may be smaller than the cell. */
            g.reduceClipRegion (size);
            lookAndFeel.drawTooltip (g, text, size.getWidth(), size.getHeight());
        });
    }
}
