// Gallery pages of the lathe page's numeric and bar meters, in the sizes the product editor gives them.
#include "product_editor/BoxMeter.h"
#include "product_editor/LinearMeter.h"
#include "product_editor/TempBoxMeter.h"
#include "tools/gallery/Gallery.h"
#include "ui/LookAndFeelCustom.h"
#include "ui/Palette.h"

namespace
{
    /** The editor's zone records; they outlive every sheet. */
    struct Zones
    {
        // The four numbers in a record never fall from left to right. In the first three records
        // the middle two are equal, so no gap lies between them; stereo keeps them apart and
        // leaves a band from -0.1 to 0.1 around zero. Keep that order when a limit is changed.
        MeterColourZones temperature { 40, 80, 80, 100, Palette::white, Palette::white, Palette::pink };
        MeterColourZones current { 0.55f, 0.9f, 0.9f, 1.5f, Palette::white, Palette::white, Palette::pink };
        MeterColourZones noise { -26, -23, -23, -20, Palette::white, Palette::white, Palette::peach };
        MeterColourZones stereo { -0.5f, -0.1f, 0.1f, 0.5f, Palette::pink, Palette::skyBlue, Palette::skyBlue };
    };

    // Built on the first call and kept until the program ends. Meters are handed pointers to its
    // members, so it must not be turned into a value returned by copy or a local of one sheet.
    const Zones& zones()
    {
        static const Zones z;
        return z;
    }

    // Positions on a scale in the meter's own unit. The arrays labels and texts run in parallel:
    // texts[i] is printed at labels[i], so both have to be added to together, as the builders
    // below do.
    struct Marks
    {
        juce::Array<float> minor, major, labels;
        juce::StringArray texts;
    };

    // Whole numbers go through int so that they print without a decimal part: 3.0 gives "3", while
    // 2.5 gives "2.5". The cast needs values that fit an int; the imperial labels run from 0 to
    // 10.
    juce::String numberText (double v)
    {
        return v == std::floor (v) ? juce::String ((int) v) : juce::String (v);
    }

    // Both unit systems share one axis in micrometres, so the meter is fed the same values either
    // way and just the marks move. The imperial 5, for instance, is placed at 5 * 25.4 = 127.
    Marks widthMarks (bool imperial)
    {
        Marks m;
        if (! imperial)
        {
            for (int i = 0; i <= 250; ++i)
            {
                // The coarser test has to come first, since multiples of 50 are also multiples of
                // 10. So 100 becomes a labelled major mark, 60 a minor one, and 55 gets no mark.
                if (i % 50 == 0)
                {
                    m.labels.add ((float) i);
                    m.texts.add (juce::String (i));
                    m.major.add ((float) i);
                }
                else if (i % 10 == 0)
                    m.minor.add ((float) i);
            }
            return m;
        }
        for (int i = 0; i <= 100; ++i)
        {
            // Counting tenths of a mil in an int keeps the modulo tests exact and lets no rounding
            // error build up. A minor mark falls on every second tenth: i = 2 is 0.2 mil, at 5.08.
            const double mil = i / 10.0;
            const float position = (float) (25.4 * mil);
            if (i % 10 == 0)
            {
                m.labels.add (position);
                m.texts.add (numberText (mil));
                m.major.add (position);
            }
            else if (i % 2 == 0)
                m.minor.add (position);
        }
        return m;
    }

    // The scale begins at 25, which is no multiple of 10, so the first mark is the minor one at
    // 30. Labels appear at 100, 200 and 300.
    Marks pitchMarks()
    {
        Marks m;
        for (int i = 25; i <= 350; ++i)
        {
            // Tested apart from the major marks because a label is rarer than a major mark: 150
            // gets a long mark without text, 200 gets both.
            if (i % 100 == 0)
            {
                m.labels.add ((float) i);
                m.texts.add (juce::String (i));
            }
            if (i % 50 == 0)
                m.major.add ((float) i);
            else if (i % 10 == 0)
                m.minor.add ((float) i);
        }
        return m;
    }

    // Every whole step from 0 to 60 gets a mark: 13 major ones at the multiples of 5, 48 minor
    // ones between them, and 7 labels at the multiples of 10.
    Marks velocityMarks()
    {
        Marks m;
        for (int i = 0; i <= 60; ++i)
        {
            if (i % 10 == 0)
            {
                m.labels.add ((float) i);
                m.texts.add (juce::String (i));
            }
            if (i % 5 == 0)
                m.major.add ((float) i);
            else
                m.minor.add ((float) i);
        }
        return m;
    }

    // Sets up the meter completely before the first feed, then plays the feeds in order, so the
    // last pair is the reading left in the meter. The second number of a pair counts just when
    // stereo is true; mono sheets pass 0 there.
    std::unique_ptr<LinearMeter> linear (float scale, const juce::String& caption, const juce::String& unit, const Marks& marks, float min,
                                         float max, std::initializer_list<std::pair<float, float>> feeds, bool stereo = false)
    {
        auto meter = std::make_unique<LinearMeter>();
        meter->setScale (scale);
        meter->setBarColour (Palette::skyBlue);
        meter->setCaptionAndUnit (caption, unit);
        meter->setStereo (stereo);
        meter->setScaleMarks (marks.minor, marks.major, marks.labels, marks.texts, min, max);
        meter->setValueText (1000.0f, "...");
        int n = 0;
        for (const auto& [a, b] : feeds)
        {
            // The counter rises before the comparison, so the flag is true for the final feed
            // alone: three feeds pass false, false, true. With an empty list the loop never runs
            // and the meter is returned without any reading.
            const bool last = ++n == (int) feeds.size();
            if (stereo)
                meter->feedStereo (a, b, last);
            else
                meter->feedMono (a, last);
        }
        return meter;
    }

    // Serves BoxMeter and TempBoxMeter alike, as it needs just the setters used below. A null
    // zonesToUse is passed on as it is; a non-null one must point to a record that outlives the
    // meter, which those from zones() do.
    template <typename Meter>
    std::unique_ptr<Meter> box (float scale, const juce::String& caption, const juce::String& unit, juce::Colour colour,
                                const MeterColourZones* zonesToUse, std::initializer_list<float> feeds, int decimals = 1)
    {
        auto meter = std::make_unique<Meter>();
        meter->setScale (scale);
        meter->setCaptionAndUnit (caption, unit);
        meter->setValueColour (colour);
        meter->setDecimals (decimals);
        meter->setColourZones (zonesToUse);
        // The value given here, -60, is the one the "no signal" sheet feeds.
        meter->setValueText (-60.0f, "...");
        int n = 0;
        for (const float v : feeds)
            meter->feedMono (v, ++n == (int) feeds.size());
        return meter;
    }

    // The value is fed twice: once inside box(), before the maximum exists, and again after it is
    // set, so that the last reading is taken with the limit of 200 in place.
    std::unique_ptr<TempBoxMeter> temperature (float scale, float value)
    {
        // The literal is split before the C because C is a hex digit: written in one piece, the
        // escape would run on and swallow it.
        auto meter = box<TempBoxMeter> (scale, "Temp", juce::CharPointer_UTF8 ("\xc2\xb0""C"), Palette::cyan, &zones().temperature, { value });
        meter->setMaximumAndWarning (200.0f);
        meter->feedMono (value, true);
        return meter;
    }

    // The lookAndFeel is declared before the sheet, so it is destroyed after it and outlives the
    // components the sheet holds.
    const gallery::Registration numericAndBar ("product_editor", "LatheMeters_numeric_and_bar", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale, juce::Colour (0xff181818));
        const juce::String micro = juce::CharPointer_UTF8 ("\xce\xbcm");

        sheet.addRow ("LinearMeter: groove width, metric and imperial marks");
        sheet.add ("empty (metric)", linear (scale, "Groove Width", micro, widthMarks (false), 0, 250, {}), 286, 92);
        // The two extremes are fed first and the later values lie between them, so the band stays
        // 60..140 while the current reading ends at 101.3.
        sheet.add ("mid range, held band 60..140",
                   linear (scale, "Groove Width", micro, widthMarks (false), 0, 250, { { 60, 0 }, { 140, 0 }, { 95, 0 }, { 101.3f, 0 } }), 286, 92);
        // The feeds stay in micrometres here too: 127 lands exactly on the 5 mil mark.
        sheet.add ("imperial marks (mil)", linear (scale, "Groove Width", "mil", widthMarks (true), 0, 250, { { 80, 0 }, { 127, 0 } }), 286, 92);

        sheet.addRow ("LinearMeter: pitch, velocity (stereo), over range");
        // 1000 is far beyond the end of the scale at 350 and equals the value for which linear()
        // sets the text "...".
        sheet.add ("pitch, value text for 1000", linear (scale, "Pitch", micro, pitchMarks(), 25, 350, { { 120, 0 }, { 1000, 0 } }), 286, 92);
        // The channels move differently on purpose: the first covers 12 to 31 and ends at 22.4,
        // the second covers 20 to 38.6 and ends at its highest value.
        sheet.add ("velocity, two channels",
                   linear (scale, "Velocity", "cm/s", velocityMarks(), 0, 60, { { 12, 20 }, { 31, 24 }, { 22.4f, 38.6f } }, true), 286, 92);
        sheet.add ("over range (75 on 0..60)", linear (scale, "Velocity", "cm/s", velocityMarks(), 0, 60, { { 40, 0 }, { 75, 0 } }), 286, 92);

        sheet.addRow ("LinearMeter: the stereo meter (zones, labels hidden, 8 px track)");
        // One value for each of three parts of the stereo record: -0.8 is below -0.5, -0.3 lies
        // between -0.5 and -0.1, and 0.05 falls in the middle band.
        for (const float v : { -0.8f, -0.3f, 0.05f })
        {
            // Built by hand because linear() would also set a bar colour, a caption and marks with
            // a fixed minimum and maximum.
            auto meter = std::make_unique<LinearMeter>();
            meter->setScale (scale);
            meter->setColourZones (&zones().stereo);
            meter->hideLabels();
            meter->setBarHeight (8);
            meter->setShowRange (false);
            // The minor marks step by 0.2 and leave out -1, 0 and 1, which the major list already
            // covers.
            meter->setScaleMarksAutoRange ({ -0.8f, -0.6f, -0.4f, -0.2f, 0.2f, 0.4f, 0.6f, 0.8f }, { -1, 0, 1 }, { -1, 0, 1 }, { "-1", "0", "1" });
            meter->feedMono (v, true);
            sheet.add ("correlation " + juce::String (v, 2), std::move (meter), 116, 50);
        }

        sheet.addRow ("TempBoxMeter: temperature zones, maximum 200");
        // Chosen against the limits 40, 80, 100 and 200: two values below the first limit, one
        // halfway from 80 to 100, one above 100, and one past the maximum.
        for (const float v : { 0.0f, 35.0f, 90.0f, 150.0f, 230.0f })
            sheet.add (juce::String (v, 0) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb0""C")), temperature (scale, v), 86, 94);

        sheet.addRow ("BoxMeter: cut levels, currents, distortion and noise");
        sheet.add ("PPM Cut, no signal", box<BoxMeter> (scale, "PPM Cut", "dB", Palette::white, nullptr, { -60.0f }), 86, 45);
        sheet.add ("VU Cut", box<BoxMeter> (scale, "VU Cut", "dB", Palette::peach, nullptr, { -14.2f, -12.04f }), 86, 45);
        sheet.add ("Current L, low", box<BoxMeter> (scale, "Current L", "A", Palette::white, &zones().current, { 0.42f }, 2), 86, 45);
        // 1.2 is the midpoint of 0.9 and 1.5, the last two limits of the record, which gives the
        // blend named in the caption.
        sheet.add ("Current R, blend", box<BoxMeter> (scale, "Current R", "A", Palette::white, &zones().current, { 1.2f }, 2), 86, 45);
        sheet.add ("THD, high", box<BoxMeter> (scale, "THD", "dB", Palette::cyan, &zones().noise, { -18.5f }), 86, 45);
        sheet.add ("SNR, empty caption", box<BoxMeter> (scale, "", "dB", Palette::cyan, &zones().noise, { -31.0f }), 86, 45);
        // The empty list leaves the meter unfed, so its first reading is the stereo one below,
        // taken after the limit is set. Of the two values 0.82 stays under 1.5 and 1.61 exceeds
        // it.
        auto stereoBox = box<BoxMeter> (scale, "Current", "A", Palette::white, nullptr, {});
        stereoBox->setMaximumAndWarning (1.5f);
        stereoBox->feedStereo (0.82f, 1.61f, true);
        sheet.add ("two values, one over the warning", std::move (stereoBox), 86, 45);

        return sheet.render (lookAndFeel);
    });
}
