// Gallery page of the lathe page's turntable: the three disc sizes at the start of a cut, part-way and over
// full, with track-mark bands (the one under the pin highlighted) and the pin up and down.
#include "disc/DiscFormat.h"
#include "product_editor/Turntable.h"
#include "tools/gallery/Gallery.h"
#include "ui/LookAndFeelCustom.h"

namespace
{
    constexpr int turntableWidth = 449, turntableHeight = 101;

    struct Disc
    {
        const char* name;
        float ratio;
        int format; // row of discFormatDiameters
    };

    struct State
    {
        const char* name;
        float progress;
        bool pinDown;
    };

    std::unique_ptr<Turntable> makeTurntable (float scale, const Disc& disc, const State& state)
    {
        auto turntable = std::make_unique<Turntable>();
        // Sized before the sheet places it, so the pin mark is placed for this size.
        turntable->setSize (juce::roundToInt ((float) turntableWidth * scale), juce::roundToInt ((float) turntableHeight * scale));
        turntable->setScale (scale);

        const auto range = discFormatDiameters[(size_t) disc.format];
        const auto inner = (float) range.inner, outer = (float) range.outer;
        turntable->setDiscSizeRatio (disc.ratio);
        turntable->setCutRange (inner, outer);
        turntable->setCutProgress (state.progress);

        // Three bands in the outer part of the range, each 4 % of it wide; the pin in the middle one.
        const float span = outer - inner;
        std::vector<float> outers, inners;
        for (float at : { 0.02f, 0.16f, 0.3f })
        {
            outers.push_back (outer - at * span);
            inners.push_back (outer - (at + 0.04f) * span);
        }
        turntable->setMarkerPositions (outers, inners);
        turntable->setPinRadius (outer - 0.18f * span);
        turntable->setPinDown (state.pinDown ? 1.0f : 0.0f);
        turntable->setRotationAngle (state.progress * -200.0f);
        return turntable;
    }

    const gallery::Registration turntables ("product_editor", "Turntable", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, juce::Colour (0xff262628));

        const Disc discs[] = { { "7 inch", 0.5833333f, 0 }, { "10 inch", 0.8333333f, 1 }, { "12 inch", 1.0f, 2 } };
        const State states[] = { { "progress 0, pin up", 0.0f, false },
                                 { "progress 0.4, pin down", 0.4f, true },
                                 { "progress 1.2 (over full), pin down", 1.2f, true } };
        for (const auto& disc : discs)
        {
            sheet.addRow (juce::String (disc.name) + " disc: cut range of the format, three bands, the pin in the middle one");
            for (const auto& state : states)
                sheet.add (state.name, makeTurntable (scale, disc, state), turntableWidth, turntableHeight);
        }

        sheet.addRow ("12 inch disc: progress 0.01 (almost all uncut), no bands; pin outside the cut range (mark at the range's end)");
        const Disc twelve { "12 inch", 1.0f, 2 };
        auto fresh = makeTurntable (scale, twelve, { "", 0.01f, true });
        fresh->setMarkerPositions ({}, {});
        sheet.add ("progress 0.01, no bands", std::move (fresh), turntableWidth, turntableHeight);
        auto outside = makeTurntable (scale, twelve, { "", 0.6f, false });
        outside->setPinRadius (40.0f);
        sheet.add ("pin at 40 mm, up", std::move (outside), turntableWidth, turntableHeight);

        return sheet.render (lookAndFeel);
    });
}
