// Gallery pages of the light overlay looks.
#include "tools/gallery/GalleryWidgets.h"
#include "ui/LfBubbleTextEditor.h"
#include "ui/LfTextEditor.h"
#include "ui/LookAndFeelOverlayCheckbox.h"
#include "ui/LookAndFeelOverlaySymbol.h"

namespace
{
    using B = juce::Button;
    using gallery::button;

    // Light backdrop of the control, symbol, check box and text field pages; the dialogs page
    // brings its own dark one.
    const juce::Colour panel (0xffeeeeee);

    /** A text editor showing text in the look's text colour (an editor keeps the colour its text was typed in). */
    std::unique_ptr<juce::TextEditor> textEditor (juce::LookAndFeel& lookAndFeel, const juce::String& text)
    {
        // The editor has no parent yet, so it can't find the page's look by itself. The colour is
        // therefore copied from the look, and before setText: text put in first would keep the
        // default look's colour.
        auto editor = std::make_unique<juce::TextEditor>();
        editor->setColour (juce::TextEditor::textColourId, lookAndFeel.findColour (juce::TextEditor::textColourId));
        editor->setText (text);
        return editor;
    }

    // In this page, as in the others here, the look is declared before the sheet. Locals are
    // destroyed in reverse order, so the widgets held by the sheet are gone before the look they
    // were drawn with.
    const gallery::Registration overlay ("ui", "LookAndFeelOverlay", [] (float scale)
    {
        LookAndFeelOverlay lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, panel);

        sheet.addRow ("Push buttons");
        sheet.add ("idle", button<juce::TextButton> ("Rename", B::buttonNormal), 90, 26);
        sheet.add ("hover", button<juce::TextButton> ("Rename", B::buttonOver), 90, 26);
        sheet.add ("down", button<juce::TextButton> ("Rename", B::buttonDown), 90, 26);
        // The two flags after the mouse state are the toggle state and whether the button is
        // enabled, so this one is off and disabled.
        sheet.add ("disabled", button<juce::TextButton> ("Rename", B::buttonNormal, false, false), 90, 26);

        sheet.addRow ("Toggles (round tick box), combo box, label, text editor, slider");
        sheet.add ("off", button<juce::ToggleButton> ("Check for updates", B::buttonNormal), 170, 22);
        sheet.add ("on", button<juce::ToggleButton> ("Check for updates", B::buttonNormal, true), 170, 22);
        sheet.add ("on, disabled", button<juce::ToggleButton> ("Check for updates", B::buttonNormal, true, false), 170, 22);
        sheet.add ("combo box", gallery::comboBox ({ "25 fps", "30 fps", "60 fps" }, 1), 110, 24);
        // Coloured before it goes into the sheet, because darkText is null after the move. A
        // colour set on a component wins over the look's own when the component is asked for it.
        auto darkText = gallery::comboBox ({ "25 fps", "30 fps", "60 fps" }, 2);
        darkText->setColour (juce::ComboBox::textColourId, juce::Colour (0xff111111));
        sheet.add ("combo box, dark text", std::move (darkText), 110, 24);
        sheet.add ("label", gallery::label ("Instance 1"), 110, 24);
        sheet.add ("text editor", textEditor (lookAndFeel, "Side A master"), 140, 24);
        auto slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        sheet.add ("slider (inset box)", std::move (slider), 120, 24);

        // Comes after the last button is added and before the render. Pages that add no button
        // widgets leave this call out.
        gallery::showButtonStates (sheet);
        return sheet.render (lookAndFeel);
    });

    const gallery::Registration dialogs ("ui", "LookAndFeelOverlay_dialogs", [] (float scale)
    {
        LookAndFeelOverlay lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, juce::Colour (0xff2b2b2b));

        // Makes a painter for one alert box. The painter copies the strings, icon and button
        // count, since it runs after the temporaries passed here are gone. It keeps only a
        // reference to the look, which must therefore outlive the render.
        const auto alertBox = [&lookAndFeel] (const juce::String& title, const juce::String& message, const juce::String& first,
                                              const juce::String& second, juce::MessageBoxIconType icon, int buttons)
        {
            return [&lookAndFeel, title, message, first, second, icon, buttons] (juce::Graphics& g, juce::Rectangle<int> area)
            {
                // The look hands over a raw pointer that the caller must delete. A new window is
                // built at each paint and dies with it.
                std::unique_ptr<juce::AlertWindow> window (lookAndFeel.createAlertWindow (title, message, first, second, {}, icon, buttons, nullptr));
                // Must come before the height is read below, because a change of look lays the
                // window out again.
                window->setLookAndFeel (&lookAndFeel);
                // The width is always the area's, while the height is the smaller of the two. In
                // an area 170 high, a window 140 high keeps its height and one 200 high is cut to
                // 170.
                window->setBounds (area.withZeroOrigin().withHeight (juce::jmin (area.getHeight(), window->getHeight())));
                // The window paints itself from (0, 0), so the origin moves to the cell first.
                g.setOrigin (area.getPosition());
                window->paintEntireComponent (g, true);
                window->setLookAndFeel (nullptr);
            };
        };
        sheet.addRow ("Alert box, document-window title bar with its close button, tooltip");
        sheet.addPainter ("alert box", 330, 170,
                          alertBox ("Overwrite preset", "A preset named \"Lacquer master\" exists. Overwrite it?", "Overwrite", "Cancel",
                                    juce::MessageBoxIconType::NoIcon, 2));
        sheet.addPainter ("title bar", 300, 30, [&lookAndFeel] (juce::Graphics& g, juce::Rectangle<int> area)
        {
            // The last argument keeps the window off the desktop. It only supplies the title and
            // state for the drawing calls below, and is never painted itself.
            juce::DocumentWindow window ("Settings", juce::Colours::white, juce::DocumentWindow::closeButton, false);
            // A loose button, not a child of the window, so it gets its look, position and
            // painting by hand.
            std::unique_ptr<juce::Button> close (lookAndFeel.createDocumentWindowButton (juce::DocumentWindow::closeButton));
            close->setLookAndFeel (&lookAndFeel);
            // The null pointers stand for the minimise and maximise buttons, which this bar lacks;
            // the final false puts the buttons on the right-hand side.
            lookAndFeel.positionDocumentWindowButtons (window, 0, 0, area.getWidth(), area.getHeight(), nullptr, nullptr, close.get(), false);
            g.setOrigin (area.getPosition());
            lookAndFeel.drawDocumentWindowTitleBar (window, g, area.getWidth(), area.getHeight(), 0, area.getWidth(), nullptr, true);
            // setOrigin adds to the origin already set. With the cell at (20, 40) and the button
            // at (270, 3) in the bar, the button is painted at (290, 43).
            g.setOrigin (close->getPosition());
            close->paintEntireComponent (g, true);
            close->setLookAndFeel (nullptr);
        });
        gallery::addTooltip (sheet, lookAndFeel, "tooltip", "Exports every preset and setting of the maker's products as one zip file", 320, 60);

        // Shown at the size the alert window gives itself for the text.
        const juce::String settingsFiles ("The settings file /home/engineer/.config/Quorvane Labs/VEK Sulcato ZAN.conf is larger than 16 "
                                          "MB: it was set aside as /home/engineer/.config/Quorvane Labs/VEK Sulcato ZAN.conf.unreadable "
                                          "(with the presets and settings it holds) and a new one was started.\n\nThe settings were not "
                                          "saved: cannot write /home/engineer/.config/Quorvane Labs/global.conf: No space left on device.");
        // Built only to be measured. Its title, text, button and icon must stay the same as those
        // given to alertBox below, or the cell will no longer fit the window painted in it.
        std::unique_ptr<juce::AlertWindow> natural (lookAndFeel.createAlertWindow ("VEK Sulcato ZAN", settingsFiles, "OK", {}, {},
                                                                                  juce::MessageBoxIconType::WarningIcon, 1, nullptr));
        natural->setLookAndFeel (&lookAndFeel); // laid out again in this look's sizes, as the painter's is
        const auto naturalWidth = natural->getWidth(), naturalHeight = natural->getHeight();
        natural->setLookAndFeel (nullptr);
        sheet.addRow ("The editor's box for the settings files: one set aside as it could not be read, one not saved");
        // The window measures itself in scaled pixels while the sheet takes unscaled sizes, hence
        // the division. Rounding up keeps the cell from being smaller than the window: 501 px at
        // scale 2 is 250.5, so the cell becomes 251 wide. Rounded down to 250 it would lose a
        // pixel.
        sheet.addPainter ("alert box, settings files", (int) std::ceil ((float) naturalWidth / scale),
                          (int) std::ceil ((float) naturalHeight / scale),
                          alertBox ("VEK Sulcato ZAN", settingsFiles, "OK", {}, juce::MessageBoxIconType::WarningIcon, 1));
        return sheet.render (lookAndFeel);
    });

    const gallery::Registration symbol ("ui", "LookAndFeelOverlaySymbol", [] (float scale)
    {
        LookAndFeelOverlaySymbol lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, panel);
        // Turns a code point into a one-character string. The codes used below lie in Unicode's
        // private use area, so their pictures depend on the font that draws them.
        const auto glyph = [] (int c) { return juce::String::charToString ((juce::juce_wchar) c); };

        sheet.addRow ("Glyph push buttons and box-less glyph toggles");
        sheet.add ("button", button<juce::TextButton> (glyph (0xf0c7), B::buttonNormal), 40, 26);
        sheet.add ("button, down", button<juce::TextButton> (glyph (0xf0c7), B::buttonDown), 40, 26);
        sheet.add ("toggle U+F060", button<juce::ToggleButton> (glyph (0xf060), B::buttonNormal), 40, 26);
        sheet.add ("toggle U+F0D8, on", button<juce::ToggleButton> (glyph (0xf0d8), B::buttonNormal, true), 40, 26);
        sheet.add ("toggle U+F013", button<juce::ToggleButton> (glyph (0xf013), B::buttonNormal), 40, 26);
        sheet.add ("disabled", button<juce::ToggleButton> (glyph (0xf013), B::buttonNormal, false, false), 40, 26);

        gallery::showButtonStates (sheet);
        return sheet.render (lookAndFeel);
    });

    // Same order as the other button pages: fill the sheet, show the button states, render.
    const gallery::Registration checkbox ("ui", "LookAndFeelOverlayCheckbox", [] (float scale)
    {
        LookAndFeelOverlayCheckbox lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, panel);

        sheet.addRow ("Check boxes");
        sheet.add ("off", button<juce::ToggleButton> ("Always use highest quality", B::buttonNormal), 230, 24);
        sheet.add ("on", button<juce::ToggleButton> ("Always use highest quality", B::buttonNormal, true), 230, 24);
        // Mouse state and toggle state are independent, so a ticked box can be shown while held
        // down.
        sheet.add ("on, down", button<juce::ToggleButton> ("Always use highest quality", B::buttonDown, true), 230, 24);
        sheet.add ("on, disabled", button<juce::ToggleButton> ("Always use highest quality", B::buttonNormal, true, false), 230, 24);

        gallery::showButtonStates (sheet);
        return sheet.render (lookAndFeel);
    });

    // One sheet for both text field looks, so that their pages differ in nothing but the look. The
    // type needs a default constructor and a scale member, and must derive from juce::LookAndFeel
    // to be passed to textEditor.
    template <typename LookAndFeel>
    juce::Image textFields (float scale)
    {
        LookAndFeel lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, panel);

        sheet.addRow ("Labels and text editors");
        sheet.add ("label", gallery::label ("My preset"), 140, 26);
        sheet.add ("label, disabled", gallery::label ("My preset", false), 140, 26);
        sheet.add ("text editor", textEditor (lookAndFeel, "My preset"), 140, 26);
        return sheet.render (lookAndFeel);
    }

    // The look is named explicitly because it can't be deduced from the scale argument.
    const gallery::Registration lfTextEditor ("ui", "LfTextEditor", [] (float scale) { return textFields<LfTextEditor> (scale); });
    const gallery::Registration lfBubble ("ui", "LfBubbleTextEditor", [] (float scale) { return textFields<LfBubbleTextEditor> (scale); });
}
