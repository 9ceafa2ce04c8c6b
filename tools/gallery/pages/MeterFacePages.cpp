// Gallery page of the meter faces the meter family offers but no screen of the product constructs.
#include "product_editor/CaptionStateBlock.h"
#include "product_editor/DarkPanel.h"
#include "product_editor/GainReductionDial.h"
#include "product_editor/LevelBarPieces.h"
#include "product_editor/LevelDistribution.h"
#include "product_editor/LoudnessFace.h"
#include "product_editor/ScaledPixels.h"
#include "product_editor/TimedPeakReadout.h"
#include "tools/gallery/Gallery.h"
#include "ui/LookAndFeelCustom.h"
#include "ui/Palette.h"

namespace
{
    /** A read-out over a dark panel with the panel's caption under it. */
    struct ReadoutOnPanel : juce::Component
    {
        // The parameter r is empty once it has been moved into the member, so the body must use
        // readout. The panel is added first so that the read-out paints over it, and the
        // unique_ptr keeps ownership, as a JUCE component does not delete its children.
        ReadoutOnPanel (float s, std::unique_ptr<PeakReadout> r, const juce::String& caption) : readout (std::move (r))
        {
            panel.setScale (s);
            panel.setCaption (caption);
            readout->setScale (s);
            addAndMakeVisible (panel);
            addAndMakeVisible (*readout);
        }

        // Panel and read-out fill the same area. The update follows the bounds so that it works
        // with the final size.
        void resized() override
        {
            panel.setBounds (getLocalBounds());
            readout->setBounds (getLocalBounds());
            readout->update();
        }

        DarkPanel panel;
        std::unique_ptr<PeakReadout> readout;
    };

    // Both kinds of read-out are handled through the base class. The timed one gets a counting
    // clock in place of real time: its first call gives 0 and all later ones 1000, so the elapsed
    // time is the same on every run.
    std::unique_ptr<ReadoutOnPanel> readout (float s, float value, int mode, float reference, const juce::String& caption, bool timed = false)
    {
        // The timed read-out's clock has passed its first 200 ms by the time it paints.
        std::unique_ptr<PeakReadout> r = timed ? std::make_unique<TimedPeakReadout> ([calls = 0u]() mutable { return calls++ == 0 ? 0u : 1000u; })
                                               : std::make_unique<PeakReadout>();
        r->setValue (0, value);
        r->setReferenceMode (mode);
        // Matters to the sheet with mode 1, where -11 is 3 above the reference of -14; the other
        // sheets pass 0 for both mode and reference.
        r->setReferenceValue (reference);
        r->setCaption ("dBFS");
        return std::make_unique<ReadoutOnPanel> (s, std::move (r), caption);
    }

    // The length of the list decides between mono and stereo: one value gives a single channel,
    // two or more switch stereo on. The full scale is set before the values, which may exceed it,
    // as 40 does on the 32 dB dial.
    std::unique_ptr<GainReductionDial> dial (float s, float fullScale, std::initializer_list<float> values, bool mirrored = false)
    {
        auto d = std::make_unique<GainReductionDial>();
        d->setScale (s);
        d->setFullScale (fullScale);
        d->setStereo (values.size() > 1);
        d->setMirrored (mirrored);
        int channel = 0;
        for (const float v : values)
            d->setValue (channel++, v);
        return d;
    }

    const gallery::Registration faces ("product_editor", "LatheMeters_faces", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, juce::Colour (0xff181818));

        sheet.addRow ("PeakReadout and TimedPeakReadout on DarkPanel");
        sheet.add ("peak -3.04", readout (scale, -3.04f, 0, 0, "PEAK"), 90, 80);
        sheet.add ("silence", readout (scale, -170.0f, 0, 0, "PEAK"), 90, 80);
        sheet.add ("-11 against -14 (mode 1)", readout (scale, -11.0f, 1, -14.0f, "REF"), 90, 80);
        sheet.add ("timed, over 0 dB", readout (scale, 0.8f, 0, 0, "TRUE PEAK", true), 90, 80);
        sheet.add ("timed, below", readout (scale, -1.2f, 0, 0, "TRUE PEAK", true), 90, 80);

        sheet.addRow ("GainReductionDial");
        sheet.add ("12 dB scale, 4 dB", dial (scale, 12, { 4 }), 110, 140);
        sheet.add ("6 dB, two channels", dial (scale, 6, { 1.5f, 4.2f }), 110, 140);
        sheet.add ("2 dB, dots", dial (scale, 2, { 0.7f }), 110, 140);
        sheet.add ("32 dB mirrored, over", dial (scale, 32, { 40 }, true), 110, 140);

        sheet.addRow ("LevelDistribution, LoudnessFace, LevelBarPieces, CaptionStateBlock");
        {
            // Each face is built in a block of its own, so the short variable names end with it
            // and no emptied pointer can be used by mistake further down.
            auto d = std::make_unique<LevelDistribution>();
            d->setScale (scale);
            d->barColour = Palette::skyBlue;
            // Fills the 91 steps with a bell curve centred on -14 with a spread of 5: the share is
            // 1 at -14, about 0.61 at -9 and about 0.14 at -4.
            for (int dB = -70; dB <= 20; ++dB)
                d->setShare (dB, std::exp (-0.5f * std::pow (((float) dB + 14.0f) / 5.0f, 2.0f)));
            sheet.add ("level distribution", std::move (d), 90, 182);
        }
        {
            auto f = std::make_unique<LoudnessFace>();
            f->setScale (scale);
            // The four pairs must have the same type for the list to compile, hence the f on every
            // value. The caption's 7.5 is the distance between channels 3 and 2: -11.5 - (-19) =
            // 7.5.
            for (const auto& [channel, value] : { std::pair (0, -9.5f), std::pair (1, -13.0f), std::pair (2, -19.0f), std::pair (3, -11.5f) })
                f->setValue (channel, value);
            sheet.add ("loudness (LRA 7.5)", std::move (f), 60, 182);
        }
        {
            auto p = std::make_unique<LevelBarPieces>();
            p->setScale (scale);
            p->setRange (-30.0f, 18.0f);
            // All four values lie well inside the range of -30 to 18, so no piece is cut off at an
            // end.
            for (const auto& [channel, value] : { std::pair (0, -12.0f), std::pair (1, -3.0f), std::pair (2, -8.0f), std::pair (3, -4.0f) })
                p->setValue (channel, value);
            sheet.add ("bar and peak pieces", std::move (p), 40, 182);
        }
        // The off state comes first, so the two blocks stand side by side with the same text and
        // differ in their state alone.
        for (const bool on : { false, true })
        {
            auto b = std::make_unique<CaptionStateBlock>();
            b->setScale (scale);
            b->setText ("CLIP");
            b->setState (on);
            sheet.add (on ? "state on" : "state off", std::move (b), 40, 16);
        }

        // Has to happen while lookAndFeel and the sheet still exist; just the finished image
        // leaves the function.
        return sheet.render (lookAndFeel);
    });
}
