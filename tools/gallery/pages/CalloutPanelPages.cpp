// Gallery page of the lathe page's call-out panels, open, with a few stand-in controls inside.
#include "product_editor/ModelConfigPanel.h"
#include "product_editor/ScaledPixels.h"
#include "tools/gallery/Gallery.h"
#include "ui/LookAndFeelCustom.h"
#include "ui/LookAndFeelList.h"
#include "ui/Palette.h"

namespace
{
    /** An open panel with two captioned toggles where the editor puts its settings. */
    struct OpenPanel : ModelConfigPanel
    {
        OpenPanel (float s, const juce::String& title, juce::juce_wchar glyph)
        {
            setTitle (title);
            setIcon (juce::String::charToString (glyph));
            setScale (s);
            listLook.scale = s;
            for (auto* t : { &first, &second })
            {
                // A component's own look-and-feel takes precedence over its parent's, so the
                // toggles keep the list look when the sheet attaches its look to the panel.
                t->setLookAndFeel (&listLook);
                addAndMakeVisible (t);
            }
            first.setToggleState (true, juce::dontSendNotification);
            setVisible (true);
        }

        // JUCE expects a look-and-feel to have no users left when it is destroyed, so the toggles
        // let go of listLook first.
        ~OpenPanel() override
        {
            for (auto* t : { &first, &second })
                t->setLookAndFeel (nullptr);
        }

        // The base class lays out its own parts before the toggles are placed. Their rows start 30
        // units apart and are 24 high, which leaves a gap of 6 at scale 1.0; the second ends at
        // 114, inside the 150 of the cell.
        void resized() override
        {
            ModelConfigPanel::resized();
            first.setBounds (scaledPx (20, scale), scaledPx (60, scale), scaledPx (200, scale), scaledPx (24, scale));
            second.setBounds (scaledPx (20, scale), scaledPx (90, scale), scaledPx (200, scale), scaledPx (24, scale));
        }

        // Declared before the toggles, so it is destroyed after them.
        LookAndFeelList listLook;
        juce::ToggleButton first { "first setting" }, second { "second setting" };
    };

    const gallery::Registration callouts ("product_editor", "CalloutPanels", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, juce::Colour (0xff181818));
        sheet.addRow ("ModelConfigPanel: the three call-outs, open");
        // The scale goes to the panel as well as to the sheet: the sheet sizes the cell, while the
        // panel scales its contents itself.
        sheet.add ("modelConfigPanel", std::make_unique<OpenPanel> (scale, "CUT CONFIGURATION", 0xf0ad), 300, 150);
        sheet.add ("latheCalibrationPanel", std::make_unique<OpenPanel> (scale, "LATHE CALIBRATION", 0xf1de), 300, 150);
        sheet.add ("defectsPanel", std::make_unique<OpenPanel> (scale, "Playback Defects", 0xf0e7), 300, 150);
        return sheet.render (lookAndFeel);
    });
}
