// Gallery page of the lathe page's track-marker panel with 0, 3 and 12 markers (the play head in the second
// marker; twelve markers scroll).
#include "product_editor/MarkerPanel.h"
#include "tools/gallery/Gallery.h"
#include "ui/LookAndFeelList.h"

namespace
{
    std::unique_ptr<MarkerPanel> makePanel (float scale, int count)
    {
        auto panel = std::make_unique<MarkerPanel>();
        panel->setScale (scale);
        panel->setLength (3600.0);
        panel->setMarkerLength (2.0);
        MarkerSet markers;
        // The markers lie 187.25 apart from 12.5 on: 12.5, 199.75, 387 and so forth. The twelfth
        // is at 2072.25, well inside the length of 3600.
        for (int i = 0; i < count; ++i)
            markers.insert (12.5 + 187.25 * i);
        panel->setMarkers (markers);
        // The second marker starts at 199.75 and is 2 long, so 200.5 falls inside it. With no
        // markers the position has nothing to hit.
        panel->setPlayPosition (200.5);
        panel->setVisible (true);
        return panel;
    }

    const gallery::Registration markerPanel ("product_editor", "MarkerPanel", [] (float scale)
    {
        LookAndFeelList lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, juce::Colour (0xff262628));
        sheet.addRow ("Track-marker panel: no markers, three (the play head in the second), twelve (scrolling)");
        sheet.add ("0 markers", makePanel (scale, 0), 170, 38);
        sheet.add ("3 markers", makePanel (scale, 3), 170, 128);
        // Three markers add 90 px to the empty panel's 38; at that rate twelve would need 398, so
        // 293 makes the list scroll.
        sheet.add ("12 markers", makePanel (scale, 12), 170, 293);
        return sheet.render (lookAndFeel);
    });
}
