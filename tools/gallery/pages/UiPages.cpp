// Gallery pages of the UI foundation's look-and-feels.
#include "tools/gallery/Gallery.h"
#include "ui/LookAndFeelCustom.h"

namespace
{
    // Builds sample widgets for one look and renders them as three pages: buttons, sliders and
    // menus. The factory functions set values without notifying anyone and return ownership, which
    // then passes to the sheet. A button carries its wanted state as its component ID until
    // applyButtonStates() turns it back into a state, after the last button is added and before
    // the render. Panels, rotary bodies and the popup menu are drawn by painters that call the
    // look directly, so the look must outlive the render call.
    std::unique_ptr<juce::TextButton> textButton (const juce::String& text, juce::Button::ButtonState state, bool on = false,
                                                  bool enabled = true)
    {
        auto button = std::make_unique<juce::TextButton> (text);
        button->setToggleState (on, juce::dontSendNotification);
        button->setEnabled (enabled);
        button->setComponentID (juce::String ((int) state));
        return button;
    }

    // Works like textButton(), with an optional radio group. Group 0 is JUCE's value for a button
    // that belongs to no group.
    std::unique_ptr<juce::ToggleButton> toggle (const juce::String& text, juce::Button::ButtonState state, bool on, bool enabled = true,
                                                int radioGroup = 0)
    {
        auto button = std::make_unique<juce::ToggleButton> (text);
        button->setToggleState (on, juce::dontSendNotification);
        button->setEnabled (enabled);
        // The button has no parent yet, so there are no siblings this could switch off. Callers
        // must switch on at most one button per group themselves.
        button->setRadioGroupId (radioGroup, juce::dontSendNotification);
        // The ID is the only place that remembers the wanted state. The enum value is stored as
        // text, so buttonDown becomes "2", and applyButtonStates() reads the number back.
        button->setComponentID (juce::String ((int) state));
        return button;
    }

    /** Shows each button in the state its helper noted: a button takes the real mouse state whenever it is
        shown, so the state is set once the sheet holds it. */
    void applyButtonStates (gallery::Sheet& sheet)
    {
        // Only direct children of the sheet are visited, and those that are not buttons are
        // skipped. A button without an ID reads as 0, which is buttonNormal.
        for (auto* child : sheet.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->setState ((juce::Button::ButtonState) button->getComponentID().getIntValue());
    }

    // Makes an unbound rotary slider. Without a text box the width and height of 64 x 20 have no
    // effect.
    std::unique_ptr<juce::Slider> knob (const juce::String& name, double value, bool textBox = false, bool enabled = true)
    {
        auto slider = std::make_unique<juce::Slider> (name);
        slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider->setTextBoxStyle (textBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox, false, 64, 20);
        // The range comes before the value, because a slider limits a value to the range it has at
        // that moment. Values also snap to steps of 0.01.
        slider->setRange (0.0, 1.0, 0.01);
        slider->setValue (value, juce::dontSendNotification);
        slider->setEnabled (enabled);
        return slider;
    }

    std::unique_ptr<juce::Slider> linear (juce::Slider::SliderStyle style, juce::Slider::TextEntryBoxPosition box, double value)
    {
        auto slider = std::make_unique<juce::Slider> (style, box);
        slider->setRange (0.0, 1.0, 0.01);
        slider->setValue (value, juce::dontSendNotification);
        // Repeats the position given to the constructor, because this call is the one that also
        // sets the box's size.
        slider->setTextBoxStyle (box, false, 64, 20);
        return slider;
    }

    // Shows text buttons, toggles and the recessed panel. Each button cell names its state in the
    // caption and passes the same state to the helper, so the two have to be changed together.
    const gallery::Registration buttons ("ui", "LookAndFeelCustom_buttons", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale);
        using B = juce::Button;

        sheet.addRow ("Text buttons");
        sheet.add ("idle", textButton ("Cut", B::buttonNormal), 100, 40);
        sheet.add ("hover", textButton ("Cut", B::buttonOver), 100, 40);
        sheet.add ("down", textButton ("Cut", B::buttonDown), 100, 40);
        sheet.add ("on", textButton ("Monitor", B::buttonNormal, true), 100, 40);
        sheet.add ("on, hover", textButton ("Monitor", B::buttonOver, true), 100, 40);
        sheet.add ("disabled", textButton ("Cut", B::buttonNormal, false, false), 100, 40);
        sheet.add ("disabled, on", textButton ("Monitor", B::buttonNormal, true, false), 100, 40);
        // Narrower and taller than the cells before it, so the text has to break and has room for
        // a second line.
        sheet.add ("two lines", textButton ("Reset playback", B::buttonNormal), 80, 52);

        sheet.addRow ("Toggle buttons");
        sheet.add ("off", toggle ("Auto", B::buttonNormal, false), 110, 30);
        sheet.add ("on", toggle ("Auto", B::buttonNormal, true), 110, 30);
        sheet.add ("hover", toggle ("Auto", B::buttonOver, true), 110, 30);
        sheet.add ("down", toggle ("Auto", B::buttonDown, false), 110, 30);
        sheet.add ("disabled, on", toggle ("Auto", B::buttonNormal, true, false), 110, 30);
        // This cell and the next share group 1, with one of them on, as a radio group allows.
        sheet.add ("radio, on", toggle ("Left", B::buttonNormal, true, true, 1), 110, 20);
        sheet.add ("radio, off", toggle ("Right", B::buttonNormal, false, true, 1), 110, 20);

        sheet.addRow ("Recessed panel");
        for (bool enabled : { true, false })
            sheet.addPainter (enabled ? "enabled" : "disabled", 220, 110, [&lookAndFeel, enabled, scale] (juce::Graphics& g, juce::Rectangle<int> area)
            {
                // The panel is drawn from 0, 0, so the origin moves to the cell's corner first.
                g.setOrigin (area.getPosition());
                lookAndFeel.drawRecessedPanel (g, 0, 0, area.getWidth(), area.getHeight(), enabled);
                juce::ignoreUnused (scale);
            });

        // Buttons added after this call would keep the state they took when they were shown.
        applyButtonStates (sheet);
        return sheet.render (lookAndFeel);
    });

    // Shows the value arc from its three origins, then the linear styles. Ordinary sliders cover
    // the arc from the minimum. The other two origins are passed straight to drawRotaryBody(), so
    // those cells need a painter.
    const gallery::Registration sliders ("ui", "LookAndFeelCustom_sliders", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale);

        sheet.addRow ("Rotary sliders (value arc from the minimum)");
        sheet.add ("value 0", knob ("Drive", 0.0), 90, 90);
        sheet.add ("value 0.3", knob ("Drive", 0.3), 90, 90);
        sheet.add ("value 0.75", knob ("Drive", 0.75), 90, 90);
        sheet.add ("value 1", knob ("Drive", 1.0), 90, 90);
        sheet.add ("name with a line feed", knob ("Low\ncut", 0.5), 90, 90);
        sheet.add ("disabled", knob ("Drive", 0.6, false, false), 90, 90);
        sheet.add ("text box below", knob ("Gain", 0.42, true), 90, 90);

        // The other arc origins, as the gain-reduction and inverted knobs draw them.
        auto body = std::make_shared<juce::Slider> ("Trim");
        // No step is given, so the values are not rounded.
        body->setRange (0.0, 1.0);
        sheet.addRow ("Rotary body from the centre and from the maximum");
        // The list needs a single tuple type: the captions all become const char*, and the numbers
        // must stay doubles, so 1.0 may not be shortened to 1. The painter copies origin and value
        // under their own names, as structured bindings cannot be captured plainly before C++20.
        for (auto [origin, value, caption] : { std::tuple { fromCentre, 0.2, "centre, 0.2" }, std::tuple { fromCentre, 0.8, "centre, 0.8" },
                                               std::tuple { fromMaximum, 0.3, "maximum, 0.3" }, std::tuple { fromMaximum, 1.0, "maximum, 1" } })
            sheet.addPainter (caption, 90, 90, [&lookAndFeel, body, origin = origin, value = value] (juce::Graphics& g, juce::Rectangle<int> area)
            {
                // The four painters share one slider, so each sets its value just before drawing.
                // Set outside the painter, the value could be that of another cell.
                body->setValue (value, juce::dontSendNotification);
                g.setOrigin (area.getPosition());
                lookAndFeel.drawRotaryBody (g, 0, 0, area.getWidth(), area.getHeight(), *body, origin);
            });

        sheet.addRow ("Linear sliders");
        sheet.add ("horizontal, box left", linear (juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft, 0.4), 260, 30);
        sheet.add ("vertical, box below", linear (juce::Slider::LinearVertical, juce::Slider::TextBoxBelow, 0.7), 70, 140);
        sheet.add ("bar (text only)", linear (juce::Slider::LinearBar, juce::Slider::TextBoxLeft, 0.55), 100, 24);

        return sheet.render (lookAndFeel);
    });

    // Shows combo boxes, labels, a popup menu and a tab bar. The menu is drawn item by item
    // through the look, as a real one would open in a window of its own.
    const gallery::Registration menus ("ui", "LookAndFeelCustom_menus", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale);

        sheet.addRow ("Combo boxes and labels");
        for (bool enabled : { true, false })
        {
            auto box = std::make_unique<juce::ComboBox>();
            // IDs count up from 1, so the ID 2 selected below is "45 rpm".
            box->addItemList ({ "33 1/3 rpm", "45 rpm", "78 rpm" }, 1);
            box->setSelectedId (2, juce::dontSendNotification);
            box->setEnabled (enabled);
            sheet.add (enabled ? "combo box" : "combo box, disabled", std::move (box), 130, 26);
        }
        sheet.add ("label", std::make_unique<juce::Label> ("", "Side A"), 110, 26);
        auto editable = std::make_unique<juce::Label> ("", "Project title");
        // The flags stand for a single click and a double click: only a double click starts
        // editing.
        editable->setEditable (false, true);
        sheet.add ("editable label", std::move (editable), 130, 26);
        auto disabled = std::make_unique<juce::Label> ("", "Project title");
        disabled->setEditable (false, true);
        disabled->setEnabled (false);
        sheet.add ("editable, disabled", std::move (disabled), 130, 26);

        sheet.addRow ("Popup menu");
        sheet.addPainter ("items: normal, highlighted, ticked, inactive, separator, sub-menu, shortcut", 240, 200,
                          [&lookAndFeel] (juce::Graphics& g, juce::Rectangle<int> area)
        {
            g.setOrigin (area.getPosition());
            int w = 0, itemHeight = 0, separatorHeight = 0;
            // A standard height of 0 leaves the item height to the look. Separators are asked for
            // on their own, as their height may differ. The width in w is not used, because the
            // menu fills the cell's width.
            lookAndFeel.getIdealPopupMenuItemSize ("Load preset", false, 0, w, itemHeight);
            lookAndFeel.getIdealPopupMenuItemSize ({}, true, 0, w, separatorHeight);

            struct Item
            {
                const char* text;
                bool separator, active, highlighted, ticked, subMenu;
                const char* shortcut;
            };
            // The flags are separator, active, highlighted, ticked and sub-menu, in the order of
            // the fields above. "Paste state" is the inactive item, with all five false, and the
            // separator is the only row whose first flag is true.
            const Item items[] = { { "Load preset", false, true, false, false, false, "" },
                                   { "Save preset", false, true, true, false, false, "" },
                                   { "Metric units", false, true, false, true, false, "" },
                                   { "Paste state", false, false, false, false, false, "" },
                                   { "", true, true, false, false, false, "" },
                                   { "Factory presets", false, true, false, false, true, "" },
                                   { "Undo", false, true, false, false, false, "Ctrl+Z" } };

            // Starts with the border of 2 above and 2 below the items. With items of 20 and a
            // separator of 8, the seven rows give 4 + 6 * 20 + 8 = 132.
            int height = 4;
            for (const auto& item : items)
                height += item.separator ? separatorHeight : itemHeight;
            const int width = area.getWidth();
            // The background is limited to the cell's height, while the items below keep their
            // full heights.
            lookAndFeel.drawPopupMenuBackground (g, width, juce::jmin (height, area.getHeight()));

            int y = 2;
            for (const auto& item : items)
            {
                const int h = item.separator ? separatorHeight : itemHeight;
                // Items start at 2 and are 4 narrower than the menu, which leaves the border free
                // on both sides. The two null pointers mean no icon and no text colour of the
                // item's own.
                lookAndFeel.drawPopupMenuItem (g, { 2, y, width - 4, h }, item.separator, item.active, item.highlighted, item.ticked, item.subMenu,
                                               item.text, item.shortcut, nullptr, nullptr);
                y += h;
            }
        });

        auto tabs = std::make_unique<juce::TabbedButtonBar> (juce::TabbedButtonBar::TabsAtTop);
        // An insert index of -1 appends the tab, so the tabs stand in the order of these calls.
        tabs->addTab ("Cut", juce::Colour (0xff3a3a3a), -1);
        tabs->addTab ("Playback", juce::Colour (0xff3a3a3a), -1);
        tabs->addTab ("Inspect", juce::Colour (0xff3a3a3a), -1);
        // Indexes start at 0, so this selects "Playback". The false keeps the bar from sending a
        // change message.
        tabs->setCurrentTabIndex (1, false);
        sheet.add ("tab bar", std::move (tabs), 300, 30);

        return sheet.render (lookAndFeel);
    });
}
