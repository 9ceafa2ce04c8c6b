// Gallery pages of the toolbar looks and the overlay button and title looks.
#include "tools/gallery/GalleryWidgets.h"
#include "ui/LookAndFeelBigLabel.h"
#include "ui/LookAndFeelOverlayButton.h"
#include "ui/LookAndFeelToolbarBA.h"
#include "ui/LookAndFeelToolbarSymbol.h"

namespace
{
    using B = juce::Button;
    using gallery::button;

    // Passed to the sheet by the toolbar pages, including those built through toggles(). The two
    // overlay pages use the light colour below.
    const juce::Colour toolbarBackground (0xff3c3c3c);
    const juce::Colour overlayBackground (0xffeeeeee);

    // Shows the widgets a toolbar can hold under one look. The sheet takes over the components as
    // they are added, and the button states are applied in one pass at the end, so new buttons
    // belong above that pass.
    const gallery::Registration toolbar ("ui", "LookAndFeelToolbar", [] (float scale)
    {
        using Item = gallery::MenuItem;
        // Declared before the sheet, so it is destroyed after the sheet and the components that
        // draw with it.
        LookAndFeelToolbar lookAndFeel;
        // The look and the sheet each keep a scale of their own. Both get the same value,
        // otherwise details and cells would be drawn for different sizes.
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, toolbarBackground);

        sheet.addRow ("Text buttons and toggles: the bevelled body");
        // The flags after the state are toggled on, then enabled. A disabled button that is off
        // therefore has to pass false twice.
        sheet.add ("idle", button<juce::TextButton> ("Undo", B::buttonNormal), 60, 24);
        sheet.add ("hover", button<juce::TextButton> ("Undo", B::buttonOver), 60, 24);
        sheet.add ("down", button<juce::TextButton> ("Undo", B::buttonDown), 60, 24);
        sheet.add ("disabled", button<juce::TextButton> ("Undo", B::buttonNormal, false, false), 60, 24);
        sheet.add ("toggle, off", button<juce::ToggleButton> ("Sync", B::buttonNormal), 60, 24);
        sheet.add ("toggle, on (pressed)", button<juce::ToggleButton> ("Sync", B::buttonNormal, true), 60, 24);
        sheet.add ("toggle, disabled", button<juce::ToggleButton> ("Sync", B::buttonNormal, false, false), 60, 24);

        sheet.addRow ("Combo box, label, text editor");
        sheet.add ("combo box", gallery::comboBox ({ "Factory: Lacquer master", "Factory: DMM" }, 1), 190, 24);
        sheet.add ("combo box, disabled", gallery::comboBox ({ "Factory: Lacquer master" }, 1, false), 190, 24);
        auto label = gallery::label ("Instance 2");
        // Darker than the sheet, so the label's edges can be seen.
        label->setColour (juce::Label::backgroundColourId, juce::Colour (0xff222222));
        sheet.add ("label", std::move (label), 110, 24);
        // A text editor keeps the colour its text was typed in, so the look's text colour is set first.
        auto editor = std::make_unique<juce::TextEditor>();
        editor->setColour (juce::TextEditor::textColourId, lookAndFeel.findColour (juce::TextEditor::textColourId));
        editor->setText ("Side A master");
        sheet.add ("text editor", std::move (editor), 140, 24);

        sheet.addRow ("Popup menu and tooltip");
        // Each entry is a text, then a kind, then a shortcut. Entries with a text alone leave the
        // other two at their defaults, and the separator has an empty text only to reach its kind.
        gallery::addMenu (sheet, lookAndFeel, "menu", 200, 136,
                          { { "Load preset" }, { "Save preset", Item::highlighted, "Ctrl+S" }, { "", Item::separator },
                            { "Metric units", Item::ticked }, { "Delete preset", Item::inactive }, { "Factory", Item::subMenu } });
        gallery::addTooltip (sheet, lookAndFeel, "tooltip", "Loads the previous preset of the list", 280, 40);

        // Has to follow the last button added, because a button takes the real mouse state when it
        // is shown, and has to come before the render, which draws the state it finds.
        gallery::showButtonStates (sheet);
        return sheet.render (lookAndFeel);
    });

    // Builds a whole page for one look type: a row per text, with five cells that differ only in
    // state. The look is created here, so the type needs a default constructor and a scale member
    // that can be set. The width holds for each button on the page.
    template <typename LookAndFeel>
    juce::Image toggles (float scale, std::initializer_list<juce::String> texts, int width)
    {
        LookAndFeel lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, toolbarBackground);
        for (const auto& text : texts)
        {
            // A text of one character is captioned by its code, as a symbol may not be readable in
            // the caption's font: 0xf060 becomes "U+F060". "A/B" has three characters and is shown
            // as it is. A single plain letter would also appear as its code.
            sheet.addRow ("Toggle " + (text.length() == 1 ? "U+" + juce::String::toHexString ((int) text[0]).toUpperCase() : text)
                          + ": idle, hover, down, on, disabled");
            sheet.add ("idle", button<juce::ToggleButton> (text, B::buttonNormal), width, 24);
            sheet.add ("hover", button<juce::ToggleButton> (text, B::buttonOver), width, 24);
            sheet.add ("down", button<juce::ToggleButton> (text, B::buttonDown), width, 24);
            sheet.add ("on", button<juce::ToggleButton> (text, B::buttonNormal, true), width, 24);
            sheet.add ("disabled", button<juce::ToggleButton> (text, B::buttonNormal, false, false), width, 24);
        }
        gallery::showButtonStates (sheet);
        return sheet.render (lookAndFeel);
    }

    // Makes a string of exactly one character, which is what lets toggles() caption the row with
    // the code point.
    juce::String glyph (int codepoint)
    {
        return juce::String::charToString ((juce::juce_wchar) codepoint);
    }

    // This page and the next use the same text and width, so any difference between them comes
    // from the look.
    const gallery::Registration ab ("ui", "LookAndFeelToolbarAB", [] (float scale) { return toggles<LookAndFeelToolbarAB> (scale, { "A/B" }, 48); });
    const gallery::Registration ba ("ui", "LookAndFeelToolbarBA", [] (float scale) { return toggles<LookAndFeelToolbarBA> (scale, { "A/B" }, 48); });
    const gallery::Registration symbol ("ui", "LookAndFeelToolbarSymbol", [] (float scale)
    {
        // These code points lie in Unicode's private use area, so what appears depends on the font
        // the look draws them with.
        return toggles<LookAndFeelToolbarSymbol> (scale, { glyph (0xf060), glyph (0xf0d8), glyph (0xf0d7), glyph (0xf013), glyph (0xf27e) }, 30);
    });

    const gallery::Registration overlayButton ("ui", "LookAndFeelOverlayButton", [] (float scale)
    {
        LookAndFeelOverlayButton lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, overlayBackground);

        sheet.addRow ("Push buttons: the same in every state");
        // The cells ask for different states although the look should draw them alike, so a state
        // that does change the drawing stands out in this row.
        sheet.add ("idle", button<juce::TextButton> ("Save", B::buttonNormal), 90, 26);
        sheet.add ("hover", button<juce::TextButton> ("Save", B::buttonOver), 90, 26);
        sheet.add ("down", button<juce::TextButton> ("Save", B::buttonDown), 90, 26);
        sheet.add ("disabled", button<juce::TextButton> ("Save", B::buttonNormal, false, false), 90, 26);

        sheet.addRow ("Toggles and labels");
        sheet.add ("toggle, off", button<juce::ToggleButton> ("Show help tips", B::buttonNormal), 150, 26);
        sheet.add ("toggle, hover", button<juce::ToggleButton> ("Show help tips", B::buttonOver), 150, 26);
        sheet.add ("toggle, on", button<juce::ToggleButton> ("Show help tips", B::buttonNormal, true), 150, 26);
        // Labels are not buttons, so the state pass below has no effect on them. The second one is
        // disabled through its flag.
        sheet.add ("label", gallery::label ("Frame rate"), 130, 26);
        sheet.add ("label, disabled", gallery::label ("Frame rate", false), 130, 26);

        gallery::showButtonStates (sheet);
        return sheet.render (lookAndFeel);
    });

    // Holds labels only, so it needs no pass for button states before the render.
    const gallery::Registration bigLabel ("ui", "LookAndFeelBigLabel", [] (float scale)
    {
        LookAndFeelBigLabel lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, overlayBackground);
        sheet.addRow ("Overlay titles");
        sheet.add ("title", gallery::label ("Rename instance"), 260, 40);
        sheet.add ("disabled (unchanged)", gallery::label ("Settings", false), 200, 40);
        // The longest text gets the narrowest cell, which makes the look deal with a title that
        // does not fit.
        sheet.add ("too long (never squeezed)", gallery::label ("Share this preset by e-mail"), 180, 40);
        return sheet.render (lookAndFeel);
    });
}
