// Gallery pages of the lathe page's side timeline (with its tooltip open on a marker and on a content
// section) and of the disc-map strip in its states.
#include "product_editor/DiscModelProgressBar.h"
#include "product_editor/PlayheadProgressBar.h"
#include "product_editor/PlayheadProgressBarTooltipOverlay.h"
#include "product_editor/ScaledPixels.h"
#include "tools/gallery/Gallery.h"
#include "ui/LookAndFeelCustom.h"

namespace
{
    /** The bar and its overlay placed as the editor places them: the overlay 10 px left of the bar and 76 px
        above its top. */
    struct Timeline : juce::Component
    {
        Timeline (float s, double playPosition, float pressedAt, double length = 240.0) : scale (s)
        {
            addAndMakeVisible (bar);
            addChildComponent (overlay);
            bar.setScale (scale);
            overlay.setScale (scale);
            bar.setTooltipOverlay (&overlay);
            overlay.setProgressBar (&bar);
            bar.setLength (length);
            bar.setMarkerLength (4.0);
            bar.setMarkers ({ 0.0, 62.5, 130.0, 133.0, 236.0 });
            bar.setPlayPosition (playPosition);
            if (pressedAt >= 0.0f)
            {
                bar.hitTest (pressedAt);
                overlay.setVisible (true);
            }
        }

        void resized() override
        {
            overlay.setBounds (0, 0, scaledPx (530, scale), scaledPx (78, scale));
            bar.setBounds (scaledPx (10, scale), scaledPx (76, scale), scaledPx (510, scale), scaledPx (14, scale));
        }

        float scale;
        PlayheadProgressBar bar;
        PlayheadProgressBarTooltipOverlay overlay;
    };

    const gallery::Registration timeline ("product_editor", "PlayheadProgressBar", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, juce::Colour (0xff262628));
        sheet.addRow ("Side of 4:00 with markers at 0, 62.5, 130, 133 (overlapping) and 236 s, 4 s long");
        sheet.add ("pressed on marker 3, play head in it", std::make_unique<Timeline> (scale, 131.0, 131.5f), 530, 90);
        sheet.add ("pressed on content section 2", std::make_unique<Timeline> (scale, 20.0, 100.0f), 530, 90);
        sheet.addRow ("Pressed near the ends: the box stays inside the overlay");
        sheet.add ("marker 1 at the begin", std::make_unique<Timeline> (scale, -1.0, 1.0f), 530, 90);
        sheet.add ("marker 5 at the end, no side model (play head out of sight)", std::make_unique<Timeline> (scale, -1.0, 238.0f), 530, 90);
        sheet.addRow ("Not pressed; a side of 1 s (background only)");
        sheet.add ("tooltip hidden", std::make_unique<Timeline> (scale, 200.0, -1.0f), 530, 90);
        sheet.add ("1 s side, pressed: nothing hit", std::make_unique<Timeline> (scale, 0.5, 0.5f, 1.0), 530, 90);
        return sheet.render (lookAndFeel);
    });

    /** A strip with its own copy of the states it shows. */
    struct Strip : DiscModelProgressBar
    {
        explicit Strip (std::vector<int> s, bool enabled = true) : states (std::move (s))
        {
            setSegmentStates (&states);
            setEnabled (enabled);
        }
        std::vector<int> states;
    };

    std::vector<int> mixedStates()
    {
        std::vector<int> states (120, 0);
        for (int i = 0; i < 120; ++i)
            states[(size_t) i] = i < 50 ? 2 : (i < 70 ? 1 : (i < 90 ? 0 : (i % 7 == 0 ? 1 : 2)));
        return states;
    }

    const gallery::Registration strip ("product_editor", "DiscModelProgressBar", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, juce::Colour (0xff262628));
        // The editor keeps the strip at scale 1.0 and widens it with the layout (120, 150, 180 px); it is
        // shown 8 px high here to be seen (2 px in the editor).
        sheet.addRow ("Disc-map strip: known (sky blue), outdated (pink), unknown (background)");
        sheet.add ("mixed", std::make_unique<Strip> (mixedStates()), 120, 8);
        sheet.add ("all known", std::make_unique<Strip> (std::vector<int> (120, 2)), 120, 8);
        sheet.add ("all unknown", std::make_unique<Strip> (std::vector<int> (120, 0)), 120, 8);
        sheet.add ("mixed, disabled", std::make_unique<Strip> (mixedStates(), false), 120, 8);
        return sheet.render (lookAndFeel);
    });
}
