// Gallery pages of the inspection page's small views: the light rig at several angles with each colour
// preset and its menu swatches, the cutting head at rest and after cutting a swinging groove (its trace), and
// the overview strip as the page shows it in both modes, with its rulers.
#include "inspection/CutterIllustration.h"
#include "inspection/LightIllustration.h"
#include "inspection/ThumbnailComponent.h"
#include "inspection/ThumbnailRulers.h"
#include "tools/gallery/Gallery.h"
#include "ui/LookAndFeelCustom.h"
#include "ui/Palette.h"

#include <cmath>

namespace
{
    /** The size the sheet gives a cell of w x h at this scale. */
    juce::Rectangle<int> cellSize (float scale, int w, int h) { return { juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale) }; }

    // Rounds halves upwards, also below zero: 17 at scale 1.5 is 25.5 and gives 26, while -2.5
    // gives -2.
    int R (float v, float scale) { return (int) std::floor (v * scale + 0.5f); }

    // Width and height are given at scale 1.0 and go through cellSize, so the component matches
    // its cell exactly. The scale is set first, so it is already in place when the size changes.
    std::unique_ptr<LightIllustration> makeLight (float scale, float sliderValue, int preset, int width = 92, int height = 55)
    {
        auto light = std::make_unique<LightIllustration>();
        light->scale = scale;
        light->setSize (cellSize (scale, width, height).getWidth(), cellSize (scale, width, height).getHeight());
        // The default slider value 40 gives an angle of 50.
        light->setLightAngle (90.0f - sliderValue); // as the page's light slider sets it
        light->setColourIndex (preset, false);
        return light;
    }

    const gallery::Registration lights ("inspection", "LightIllustration", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale);

        sheet.addRow ("Light slider 40 (the default), each colour preset");
        // Runs over numPresets, so a preset added to LightIllustration appears here without a
        // change to the page.
        for (int preset = 0; preset < LightIllustration::numPresets; ++preset)
            sheet.add (LightIllustration::getPreset (preset).name, makeLight (scale, 40.0f, preset), 92, 55);

        sheet.addRow ("Complementary Colors at slider 90 (angle 0: left light on top), 70, 10 (angle 80), and at the start (angle -2)");
        sheet.add ("slider 90", makeLight (scale, 90.0f, 0), 92, 55);
        sheet.add ("slider 70", makeLight (scale, 70.0f, 0), 92, 55);
        sheet.add ("slider 10", makeLight (scale, 10.0f, 0), 92, 55);
        // Gets a scale but no angle or colour, so it shows what the constructor leaves.
        auto initial = std::make_unique<LightIllustration>();
        initial->scale = scale;
        sheet.add ("as constructed", std::move (initial), 92, 55);

        sheet.addRow ("Narrow: 16 x 16 (no arc; lights and icon at the centre)");
        sheet.add ("16 x 16", makeLight (scale, 40.0f, 2, 16, 16), 16, 16);

        sheet.addRow ("The preset menu as it opens (Yellow selected, Blue under the mouse), and the preset swatches");
        // Owns the look that the menu painter below captures by reference, so it has to stay alive
        // until the sheet has been rendered.
        LightIllustration menuOwner;
        menuOwner.setColourIndex (1, false);
        auto& menuLook = menuOwner.getMenuLookAndFeel();
        menuLook.scale = scale;
        // Paints the menu in two passes, since the background needs the total height before the
        // first item is drawn: measure the items, fill the background, then draw the items one
        // under the other.
        sheet.addPainter ("preset menu", 200, 90, [&menuLook] (juce::Graphics& g, juce::Rectangle<int> area)
        {
            g.setOrigin (area.getPosition());
            std::vector<int> heights;
            // Two pixels above and two below the items, which is why drawing starts at y = 2.
            // Three items of 20 would make 64.
            int total = 4;
            for (int i = 0; i < LightIllustration::numPresets; ++i)
            {
                int w = 0, h = 0;
                menuLook.getIdealPopupMenuItemSize (LightIllustration::getPreset (i).name, false, 0, w, h);
                heights.push_back (h);
                total += h;
            }
            // The background is limited to the cell's height, in case the items add up to more.
            menuLook.drawPopupMenuBackground (g, area.getWidth(), juce::jmin (total, area.getHeight()));
            int y = 2;
            for (int i = 0; i < LightIllustration::numPresets; ++i)
            {
                // drawPopupMenuItem takes the text colour by pointer, so it needs a variable to
                // point at. The flags in the call are separator, active, highlighted, ticked and
                // submenu: item 2 is under the mouse, item 1 carries the tick.
                const auto white = Palette::white;
                menuLook.drawPopupMenuItem (g, { 2, y, area.getWidth() - 4, heights[(size_t) i] }, false, true, i == 2, i == 1, false,
                                            LightIllustration::getPreset (i).name, {}, nullptr, &white);
                y += heights[(size_t) i];
            }
        });
        for (int preset = 0; preset < LightIllustration::numPresets; ++preset)
        {
            // A new component for each preset, because the sheet takes it over with std::move.
            auto item = std::make_unique<LightColourMenuItem>();
            const auto& p = LightIllustration::getPreset (preset);
            item->setPreset (p.name, juce::Colour (p.colourA), juce::Colour (p.colourB));
            sheet.add (juce::String (preset), std::move (item), 180, 24);
        }
        return sheet.render (lookAndFeel);
    });

    // Width and excursion are in metres, so 100e-6 is 100 um. With cutSweep the head is first led
    // through a groove, which leaves its trace, and then set to the requested position.
    std::unique_ptr<CutterIllustration> makeCutter (float scale, double width, double excursion, bool cutSweep)
    {
        auto cutter = std::make_unique<CutterIllustration>();
        cutter->setScale (scale);
        const auto size = cellSize (scale, 382, 216);
        cutter->setSize (size.getWidth(), size.getHeight());
        if (cutSweep)
        {
            // A groove swinging +-60 um while its width breathes between 50 and 110 um: each paint stamps the tip.
            juce::Image scratch (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
            // The phase reaches 119 * 0.21 = 25 radians, about four full swings, while the width
            // goes through about one and a half cycles. The first step is 80 um wide at the
            // centre.
            for (int i = 0; i < 120; ++i)
            {
                const double phase = i * 0.21;
                cutter->setWidthAndExcursion (80e-6 + 30e-6 * std::sin (phase * 0.37), 60e-6 * std::sin (phase));
                juce::Graphics g (scratch);
                // Painting is what leaves the trace in the cutter, so it is painted for that
                // effect alone and the scratch image is thrown away.
                cutter->paint (g);
            }
        }
        // Must come after the sweep, which would otherwise leave the head wherever its last step
        // ended.
        cutter->setWidthAndExcursion (width, excursion);
        return cutter;
    }

    // The sweep cell ends at 90 um wide and 20 um off the centre, so the head stands beside part
    // of its own trace.
    const gallery::Registration cutters ("inspection", "CutterIllustration", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, juce::Colour (0xff1c1c1c));

        sheet.addRow ("At rest (width and excursion 0), and cutting 100 um wide at the centre");
        sheet.add ("rest", makeCutter (scale, 0.0, 0.0, false), 382, 216);
        sheet.add ("width 100 um", makeCutter (scale, 100e-6, 0.0, false), 382, 216);
        sheet.addRow ("Excursion -50 um and +50 um at width 70 um; after a swinging groove (trace of the cut)");
        sheet.add ("excursion -50 um", makeCutter (scale, 70e-6, -50e-6, false), 382, 216);
        sheet.add ("excursion +50 um", makeCutter (scale, 70e-6, 50e-6, false), 382, 216);
        sheet.add ("after a sweep", makeCutter (scale, 90e-6, 20e-6, true), 382, 216);
        return sheet.render (lookAndFeel);
    });

    /** The overview as the page places it: the thumbnail, and the rulers R(17) taller over it. */
    struct Overview : juce::Component
    {
        // Declared before the rulers, which are constructed with a reference to it and, being
        // destroyed in reverse order, are gone before it is.
        ThumbnailComponent thumbnail;
        ThumbnailRulers rulers { thumbnail };
        float scale;

        explicit Overview (float s) : scale (s)
        {
            addAndMakeVisible (thumbnail);
            // Added after the thumbnail, which puts the rulers on top of it.
            addAndMakeVisible (rulers);
            rulers.setScale (s);
            rulers.leftMargin = 0;
            rulers.bottomMargin = R (16.0f, s);
            thumbnail.setFitWholeLength();
        }

        void resized() override
        {
            // The height includes the ruler space: 122 at scale 1 leaves 105 for the thumbnail,
            // and at scale 1.5 it is 183 - 26 = 157. The rulers then get the full height back.
            const int h = getHeight() - R (17.0f, scale);
            thumbnail.setBounds (0, 0, getWidth(), h);
            rulers.setBounds (0, 0, getWidth(), h + R (17.0f, scale));
        }
    };

    /** The microscope's snapshot: 6 s of a lateral and a vertical groove signal at 4 kHz. */
    juce::AudioBuffer<float> grooveSignal()
    {
        const int n = 6 * 4000;
        juce::AudioBuffer<float> buffer (2, n);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / 4000.0;
            // Stays between 0.05 and 0.65, so the signal never falls silent and never reaches full
            // scale.
            const double envelope = 0.35 + 0.3 * std::sin (t * 1.7) * std::sin (t * 0.6);
            buffer.setSample (0, i, (float) (envelope * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)));
            // The second channel has half the level and another pitch, so the two are easy to tell
            // apart. Both tones lie far below 2 kHz, half the sample rate.
            buffer.setSample (1, i, (float) (0.5 * envelope * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t + 0.4)));
        }
        return buffer;
    }

    // The width that counts as zero. sideChannels and the colour scale set in makeOverview both
    // use it, and they must agree for the colours to match the values.
    constexpr double nominalWidth = 65e-6;

    /** Four statistics channels of a 12-minute side at 195 values per second, normalised as the editor does:
        the width channel is (width - nominal) / (110 um - nominal), the others value / full scale. */
    juce::AudioBuffer<float> sideChannels()
    {
        // 140400 values for each channel.
        const int n = 12 * 60 * 195;
        juce::AudioBuffer<float> buffer (4, n);
        // The fixed seed gives the same noise on each run, so renderings can be compared.
        juce::Random random (7);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / 195.0;
            // Lies between 0.05 and 0.65. The two loud passages below double it to as much as 1.3,
            // which is why the other channels are clamped.
            double level = 0.35 + 0.2 * std::sin (t * 0.05) + 0.1 * std::sin (t * 1.3);
            if ((t > 150.0 && t < 190.0) || (t > 420.0 && t < 445.0))
                level *= 2.0;
            // Fades the last 40 s in a straight line: the factor is 0.5 at 700 s. t stays below
            // 720, so it never turns negative.
            if (t > 680.0)
                level *= (720.0 - t) / 40.0;
            const double jitter = 0.85 + 0.15 * random.nextDouble();
            buffer.setSample (0, i, (float) juce::jlimit (0.0, 1.0, level * jitter));
            const double width = 55e-6 + 40e-6 * level * jitter;
            // Left unclamped, because widths under the nominal have to come out negative. A level
            // of 0.35 without jitter gives 69 um and (69 - 65) / 45 = 0.09, while 56 um gives
            // -0.2.
            buffer.setSample (1, i, (float) ((width - nominalWidth) / (110e-6 - nominalWidth)));
            buffer.setSample (2, i, (float) juce::jlimit (0.0, 1.0, 0.8 * level * jitter));
            // Runs against the level: near 1 in quiet parts, falling to 0 in the loudest, where
            // the clamp catches values such as 1 - 0.9 * 1.3.
            buffer.setSample (3, i, (float) juce::jlimit (0.0, 1.0, 1.0 - 0.9 * level * jitter));
        }
        return buffer;
    }

    /** The width scale of a side cut 50 to 100 um wide around the nominal 65 um (10 um steps). */
    HeatScale widthScale()
    {
        HeatScale s;
        s.t0 = 50e-6f;
        s.t1 = 60e-6f;
        s.t3 = 70e-6f;
        // Halfway between t1 and t3, which is the nominal 65 um, so t3 has to be set before it.
        // The five steps then rise: 50, 60, 65, 70 and 100 um.
        s.t2 = (s.t1 + s.t3) / 2.0f;
        s.t4 = 100e-6f;
        s.low = Palette::rangePeach;
        s.mid = Palette::nearBlack;
        s.high = Palette::rangeBlue;
        return s;
    }

    // The height of the thumbnail alone. The cells and the component add 17 for the rulers.
    constexpr int overviewWidth = 1084, overviewHeight = 105;

    // Builds either mode's overview at its final size. The defaults show the whole length; zoom
    // divides the visible time and start is in seconds.
    std::unique_ptr<Overview> makeOverview (float scale, bool microscopeMode, double zoom = 1.0, double start = 0.0)
    {
        auto overview = std::make_unique<Overview> (scale);
        const auto size = cellSize (scale, overviewWidth, overviewHeight + 17);
        // Runs resized, so the thumbnail already has its height when the colour scale below asks
        // for it.
        overview->setSize (size.getWidth(), size.getHeight());
        auto& thumbnail = overview->thumbnail;
        auto& rulers = overview->rulers;
        if (microscopeMode)
        {
            thumbnail.setWaveformData (grooveSignal(), 4000.0);
            thumbnail.setWaveformColour (Palette::skyBlue);
            thumbnail.channel = -1;
            // 63.2 s is the 01:03.2 of the row title.
            rulers.timeOffset = 63.2;
        }
        else
        {
            thumbnail.setWaveformData (sideChannels(), 195.0);
            // 0.00011 is the same 110 um that sideChannels uses as full scale, so a value of 1
            // stands for the same width in both.
            thumbnail.setColourScale (widthScale(), thumbnail.getHeight(), 0.00011, nominalWidth);
            thumbnail.channel = 1;
            // Set on both together, so that the rulers measure from the same baseline the
            // thumbnail draws from.
            thumbnail.baselineAtBottom = rulers.baselineAtBottom = true;
        }
        // Seconds per turn: 60 / 33 1/3 = 1.8.
        rulers.revolutionPeriod = 1.8;
        // The visible range goes to the thumbnail and the rulers separately, and the two must
        // agree or the time marks would not fit the picture. Zoom 20 on 720 s shows 36 s, so a
        // start at 150 s falls within the first loud passage.
        thumbnail.setVisibleRange (zoom, start);
        rulers.zoom = zoom;
        rulers.viewStart = start;
        return overview;
    }

    const gallery::Registration overviews ("inspection", "ThumbnailOverview", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, juce::Colour (0xff1c1c1c));

        sheet.addRow ("Groove microscope: two channels (lateral, vertical), 6 s from 01:03.2, revolution bands at 33 1/3 rpm");
        sheet.add ("whole snapshot", makeOverview (scale, true), overviewWidth, overviewHeight + 17);
        sheet.addRow ("Groove microscope zoomed 8x from 2 s");
        sheet.add ("zoom 8", makeOverview (scale, true, 8.0, 2.0), overviewWidth, overviewHeight + 17);
        sheet.addRow ("Disc statistics: the width channel of a 12-minute side, baseline at the bottom, width colour scale");
        sheet.add ("whole side", makeOverview (scale, false), overviewWidth, overviewHeight + 17);
        sheet.addRow ("Disc statistics zoomed 20x from 150 s");
        sheet.add ("zoom 20", makeOverview (scale, false, 20.0, 150.0), overviewWidth, overviewHeight + 17);
        return sheet.render (lookAndFeel);
    });
}
