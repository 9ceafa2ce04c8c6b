// Gallery page of help mode: tips on the four sides of a control, as they show over the editor.
#include "editor/DynamicHelpOverlay.h"
#include "tools/gallery/Gallery.h"

namespace
{
    /** One cell: a dark editor area with a grey "control" and its tip on the given side. */
    void addTip (gallery::Sheet& sheet, float scale, const juce::String& caption, const juce::String& id, int side)
    {
        sheet.addPainter (caption, 420, 300, [scale, id, side] (juce::Graphics& g, juce::Rectangle<int> area) {
            // A bare component plays the editor. It is never painted itself; it gives the overlay
            // a parent of the cell's size, and the background and control are drawn by hand below.
            juce::Component editor;
            editor.setBounds (0, 0, area.getWidth(), area.getHeight());
            juce::Point<int> mouse;
            // Everything the overlay would ask of the system is answered here with fixed values:
            // focus is there, no button is down and the click and wheel counters stand still. The
            // result therefore doesn't depend on the real mouse or screen.
            DynamicHelpOverlay::Environment env;
            env.hasFocus = [] { return true; };
            // Captured by reference, so the overlay sees the position assigned further down.
            env.mousePosition = [&mouse] { return mouse; };
            env.mouseButtonDown = [] { return false; };
            env.clickCounter = env.wheelCounter = [] { return 0; };
            // The cell is the only display area offered, in the same coordinates as the control.
            env.displayAreas = [&editor]
            {
                juce::Array<juce::Rectangle<int>> a;
                a.add (editor.getLocalBounds());
                return a;
            };
            env.showError = [] (juce::Component*, const juce::String&, const juce::String&) {};
            env.userFile = juce::File();
            env.tipOnDesktop = false;
            DynamicHelpOverlay overlay (env);
            editor.addAndMakeVisible (overlay);
            overlay.setBounds (editor.getLocalBounds());
            overlay.setScale (scale);

            const int w = (int) (60 * scale), h = (int) (26 * scale);
            juce::Rectangle<int> control;
            // The control sits at the edge opposite its tip, 8 scaled pixels in, which leaves the
            // tip the rest of the cell. In a 420 x 300 cell at scale 1, tipAbove puts it at x =
            // 210 - 30 = 180 and y = 300 - 26 - 8 = 266.
            switch (side)
            {
                case tipAbove: control = { area.getWidth() / 2 - w / 2, area.getHeight() - h - (int) (8 * scale), w, h }; break;
                case tipLeft: control = { area.getWidth() - w - (int) (8 * scale), area.getHeight() / 2 - h / 2, w, h }; break;
                case tipRight: control = { (int) (8 * scale), area.getHeight() / 2 - h / 2, w, h }; break;
                default: control = { area.getWidth() / 2 - w / 2, (int) (8 * scale), w, h }; break;
            }
            overlay.addHelpRegion (control, id, side);
            mouse = control.getCentre();
            // Drives the overlay by hand, with the mouse resting on the region. If the tip needed
            // more ticks than this to appear, the cell would show the control alone.
            for (int i = 0; i < 8; ++i)
                overlay.tick();

            g.setOrigin (area.getPosition());
            g.setColour (juce::Colour (0xff3a3a3a));
            g.fillRect (editor.getLocalBounds());
            g.setColour (juce::Colour (0xff8a8a8a));
            g.fillRoundedRectangle (control.toFloat(), 3.0f * scale);
            auto& tip = overlay.getTip();
            if (tip.isVisible())
            {
                juce::Graphics::ScopedSaveState save (g);
                // Origins add up, so this offset counts from the cell's corner set above. The
                // saved state undoes it once the tip is drawn.
                g.setOrigin (tip.getPosition());
                tip.paintEntireComponent (g, true);
            }
        });
    }

    const gallery::Registration helpTips ("editor", "HelpTips", [] (float scale) {
        gallery::Sheet sheet (scale, juce::Colour (0xff2b2b2b));
        sheet.addRow ("Tips below (toolbar buttons) and above");
        addTip (sheet, scale, "below: settings", "settings", tipBelow);
        addTip (sheet, scale, "above: presetManagement", "presetManagement", tipAbove);
        sheet.addRow ("Tips left and right");
        addTip (sheet, scale, "left: undoRedo", "undoRedo", tipLeft);
        addTip (sheet, scale, "right: abStates", "abStates", tipRight);
        juce::LookAndFeel_V4 lookAndFeel;
        return sheet.render (lookAndFeel);
    });
}
