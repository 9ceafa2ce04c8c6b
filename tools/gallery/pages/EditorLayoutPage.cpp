// Gallery page of the product editor's layout: every placement as an outlined, named box in the editor's
// window (toolbar strip, lathe page, meter block), and the three call-out panels' rows, at each scale.
#include "product_editor/ProductEditorLayout.h"
#include "tools/gallery/Gallery.h"
#include "ui/LookAndFeelCustom.h"

namespace
{
    using Frame = ProductEditorLayout::Frame;

    // Frames without a case of their own share the pink. paintWindow skips those frames, so the
    // pink turns up only on the rows that paintPanels draws.
    juce::Colour colourOf (Frame f)
    {
        switch (f)
        {
            case Frame::editor: return juce::Colour (0xfff0c040);
            case Frame::lathePage: return juce::Colour (0xff60c0ff);
            case Frame::meterBlock: return juce::Colour (0xff80e080);
            default: return juce::Colour (0xffff90c0);
        }
    }

    // Draws the box at r as given, so callers must already have moved the bounds into sheet
    // coordinates. The name takes at most two lines and may be squeezed to 60 % of its width
    // before it is cut, so that small boxes keep a readable label.
    void drawBox (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour c, const juce::String& name, float scale)
    {
        g.setColour (c.withAlpha (0.12f));
        g.fillRect (r);
        g.setColour (c);
        g.drawRect (r, 1);
        g.setFont (juce::Font (9.0f * scale));
        g.drawFittedText (name, r.reduced (2), juce::Justification::topLeft, 2, 0.6f);
    }

    void paintWindow (juce::Graphics& g, juce::Rectangle<int> area, float scale, int sides, bool setup)
    {
        ProductEditorLayout layout;
        layout.compute (ProductEditorLayout::inputsFor (scale, sides, setup));
        const auto origin = area.getPosition();
        const auto page = layout["lathePage"].getPosition();
        // The meter block is placed relative to the lathe page, so the two positions add up. With
        // made-up numbers, a page at (0, 30) and a block at (700, 20) inside it put the meters at
        // (700, 50) in the window.
        const auto meters = page + layout["mainMeterBackground"].getPosition();
        g.setColour (juce::Colours::black);
        g.fillRect (area);
        for (const auto& [name, p] : layout.placements)
        {
            // The choice goes by name. Whatever ends in "Panel" is left out here, including the
            // three panels that paintPanels draws, so a new placement with such a name won't show
            // in this picture.
            if (name == "editorBackground" || name == "inspectionPage" || name == "lathePage" || name.endsWith ("Panel")
                || name == "playheadTooltip" || name == "markerPanelAnchor")
                continue;
            // Bounds are relative to their own frame. Editor placements need no offset; those of
            // other frames are skipped, because no origin is worked out for them here.
            juce::Point<int> offset;
            if (p.frame == Frame::lathePage)
                offset = page;
            else if (p.frame == Frame::meterBlock)
                offset = meters;
            else if (p.frame != Frame::editor)
                continue;
            drawBox (g, p.bounds + offset + origin, colourOf (p.frame), name, scale);
        }
        // Marks the top edge of the lathe page, where the toolbar strip ends.
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.drawHorizontalLine (origin.y + page.y, (float) area.getX(), (float) area.getRight());
    }

    void paintPanels (juce::Graphics& g, juce::Rectangle<int> area, float scale)
    {
        ProductEditorLayout layout;
        layout.compute (ProductEditorLayout::inputsFor (scale, 2, false));
        // The two arrays run in parallel: names[i] finds the panel's box and frames[i] picks the
        // rows that belong to it, so both must keep the same order.
        const Frame frames[] = { Frame::modelConfigPanel, Frame::latheCalibrationPanel, Frame::defectsPanel };
        const char* names[] = { "modelConfigPanel", "latheCalibrationPanel", "defectsPanel" };
        int x = area.getX();
        for (int i = 0; i < 3; ++i)
        {
            // Only the panel's size is kept from the layout. Its position is replaced to set the
            // panels side by side, and the rows, relative to the panel, follow it. A panel 300
            // wide at x = 0 puts the next one at 310 at scale 1.
            const auto panel = layout[names[i]].withPosition (x, area.getY());
            drawBox (g, panel, colourOf (Frame::editor), names[i], scale);
            for (const auto& [name, p] : layout.placements)
                if (p.frame == frames[i])
                    drawBox (g, p.bounds + panel.getPosition(), colourOf (p.frame), name, scale);
            x = panel.getRight() + juce::roundToInt (10 * scale);
        }
    }

    // Constructed during static initialisation; the lambda does the work when it is called with a
    // scale. Cell sizes are given at scale 1.0, while the painters capture the real scale by
    // value.
    const gallery::Registration layoutPage ("product_editor", "EditorLayout", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale);
        sheet.addRow ("Editor window: toolbar buttons (yellow), lathe page (blue), meter block (green); two sides, following the host");
        sheet.addPainter ("1096 x 692 at 1.0", 1096, 692, [scale] (juce::Graphics& g, juce::Rectangle<int> area) { paintWindow (g, area, scale, 2, false); });
        sheet.addRow ("Disc-time setup mode, no sides");
        sheet.addPainter ("setup", 1096, 692, [scale] (juce::Graphics& g, juce::Rectangle<int> area) { paintWindow (g, area, scale, 0, true); });
        sheet.addRow ("Call-out panels and their rows");
        sheet.addPainter ("panels", 1040, 350, [scale] (juce::Graphics& g, juce::Rectangle<int> area) { paintPanels (g, area, scale); });
        return sheet.render (lookAndFeel);
    });
} // namespace
