// Gallery page of the rotary rim marker, drawn over the main look's knob as the parameter-bound sliders do.
#include "tools/gallery/Gallery.h"
#include "ui/DrawValueArc.h"
#include "ui/LookAndFeelCustom.h"

namespace
{
    // Registers a renderer that builds one sheet of rim markers at the requested scale, first over
    // a knob body and then alone over guide lines. A local helper adds each cell, and its painter
    // draws the body or the guides first and the marker last, so the marker lies on top.
    const gallery::Registration rimMarker ("ui", "drawValueArc", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale);

        // The body keeps the value 0.6 in the knob cells, so only the marker moves from cell to
        // cell.
        auto body = std::make_shared<juce::Slider> ("Drive");
        body->setRange (0.0, 1.0);
        body->setValue (0.6, juce::dontSendNotification);

        // The painter copies this call's arguments, which are gone once the helper returns. It
        // holds lookAndFeel by reference, so the sheet must be rendered before this function ends.
        const auto marked = [&] (const juce::String& caption, int width, int height, float position, bool withKnob)
        {
            sheet.addPainter (caption, width, height, [&lookAndFeel, body, position, withKnob, scale] (juce::Graphics& g, juce::Rectangle<int> area)
            {
                g.setOrigin (area.getPosition());
                if (withKnob)
                    lookAndFeel.drawRotaryBody (g, 0, 0, area.getWidth(), area.getHeight(), *body, fromMinimum);
                else
                {
                    // The area the marker is given, and the knob square it works out.
                    const int size = juce::jmin (area.getWidth(), area.getHeight());
                    g.setColour (juce::Colour (0xff555555));
                    g.drawRect (area.withZeroOrigin());
                    // The square is centred across but not down: an area of 120 x 60 gives a
                    // square of 60 at x = 30, and 60 x 100 gives one at the top left.
                    g.drawEllipse (juce::Rectangle<int> ((area.getWidth() - size) / 2, 0, size, size).toFloat(), 1.0f);
                }
                drawValueArc (g, area.getWidth(), area.getHeight(), position, scale);
            });
        };

        sheet.addRow ("Over a knob: positions 0, 0.25, 0.5, 1");
        for (float position : { 0.0f, 0.25f, 0.5f, 1.0f })
            marked ("position " + juce::String (position), 90, 90, position, true);

        sheet.addRow ("Alone: 40 px (widened), wide area (centred), tall area (at the top)");
        marked ("40 x 40", 40, 40, 0.75f, false);
        marked ("120 x 60", 120, 60, 0.5f, false);
        marked ("60 x 100", 60, 100, 0.5f, false);

        return sheet.render (lookAndFeel);
    });
}
