/*
 * Fills a record with a lathe meter's caption, unit, limits and scale marks, then hands that
 * record to a GenericMeter. latheMeterCaption chooses by kind and lets one of the mark functions
 * fill the lists for the unit system; applyMeterCaption then passes on just the fields that were
 * set. Imperial width and pitch marks are converted to micrometres before they are stored, so
 * switching units changes labels, mark spacing and unit text but not the axis the marks sit on.
 */
#include "product_editor/LatheMeterCaptions.h"

#include <cmath>

namespace
{
// Whole values go through int and so get no decimal part: 3.0 reads "3", while 0.75 keeps its
// decimals.
juce::String labelText (double v)
{
    if (std::floor (v) == v)
        return juce::String ((int) v);
    return juce::String (v);
}

const juce::String micrometres = juce::String::fromUTF8 ("\xce\xbcm");
// The literal is split because a C straight after \xb0 would be read as one more hex digit of the
// escape. These are raw UTF-8 bytes, so they must pass through fromUTF8 before display.
const char* const degreesCelsius = "\xc2\xb0" "C";

// Label positions and texts are added as a pair, so the two lists stay equal in length and match
// by index. The label has its own position so that it can stand beside its mark instead of on it.
void mark (LatheMeterCaption& c, float position, bool major, bool withLabel, double labelValue, float labelPosition)
{
    if (withLabel)
    {
        c.labelPositions.add (labelPosition);
        c.labelTexts.add (labelText (labelValue));
    }
    (major ? c.majorMarks : c.minorMarks).add (position);
}

void widthMarks (LatheMeterCaption& c, bool imperial)
{
    if (! imperial)
    {
        // Labelled major marks stand at every 50 um and minor ones at every other multiple of 10.
        for (int i = 0; i <= 250; ++i)
        {
            if (i % 50 == 0)
                mark (c, (float) i, true, true, i, (float) i);
            else if (i % 10 == 0)
                mark (c, (float) i, false, false, 0, 0);
        }
        return;
    }
    // Counts in tenths of a mil, as whole numbers keep the modulo tests exact. For i = 20, x is 2
    // mil and the mark lands at 50.8 um; whole mils are major and the other even tenths minor.
    for (int i = 0; i <= 100; ++i)
    {
        const double x = i / 10.0;
        const auto position = (float) (25.4 * x);
        if (i % 10 == 0)
            mark (c, position, true, true, x, position);
        else if (i % 2 == 0)
            mark (c, position, false, false, 0, 0);
    }
}

void pitchDistanceMarks (LatheMeterCaption& c, bool imperial)
{
    if (! imperial)
    {
        // The count starts at the pitch scale's minimum of 25, so the first mark is the minor one
        // at 30.
        for (int i = 25; i <= 350; ++i)
        {
            // Labels are added apart from the marks because just every second major mark has one:
            // 100 is labelled, 150 is not.
            if (i % 100 == 0)
            {
                c.labelPositions.add ((float) i);
                c.labelTexts.add (juce::String (i));
            }
            if (i % 50 == 0)
                c.majorMarks.add ((float) i);
            else if (i % 10 == 0)
                c.minorMarks.add ((float) i);
        }
        return;
    }
    // Steps are tenths of a mil again: a labelled major mark every 2 mil and a minor one every 0.4
    // mil between them.
    for (int i = 0; i <= 140; ++i)
    {
        const double x = i / 10.0;
        const auto position = (float) (25.4 * x);
        if (i % 20 == 0)
            mark (c, position, true, true, x, position);
        else if (i % 4 == 0)
            mark (c, position, false, false, 0, 0);
    }
}

// Places marks for groove counts on an axis of groove distance, so positions are reciprocals and
// the scale is not even. Both loops count down so that the positions rise.
void pitchLinesMarks (LatheMeterCaption& c, bool imperial)
{
    const auto in = [] (int v, std::initializer_list<int> set) { return std::find (set.begin(), set.end(), v) != set.end(); };
    if (! imperial)
    {
        for (int l = 40; l >= 3; --l)
        {
            // The distance in um for l grooves per mm: 8 grooves give 125 um.
            const auto position = 1000.0f / (float) l;
            if (in (l, { 3, 4, 5, 6, 8, 10, 14 }))
                mark (c, position, true, true, l, position);
            else if (l == 20)
                mark (c, 50.0f, true, true, 20, 1000.0f / 22.0f); // the label stands clear of the scale's start
            else if (in (l, { 7, 9, 12, 16, 18 }))
                c.majorMarks.add (position);
            else if (in (l, { 11, 13, 15, 17, 19 }))
                c.minorMarks.add (position);
            // Adds the half steps where the scale is wide enough apart: l = 3 gives the mark for
            // 3.5 grooves at about 285.7 um.
            if (l <= 10)
                c.minorMarks.add (1000.0f / ((float) l + 0.5f));
        }
        return;
    }
    for (int l = 24; l >= 3; --l)
    {
        // Here l counts quarters of a hundred lines per inch. For l = 8, x is 2, meaning 200 lines
        // per inch, and 254 / 2 puts the mark at 127 um.
        const double x = l / 4.0;
        const auto position = (float) (254.0 / x);
        // The label for 6 (l = 24) is moved left to about 37.9, while its mark stays at about
        // 42.3.
        if (in (l, { 3, 4, 6, 8, 12, 16, 20, 24 }))
            mark (c, position, true, true, x, l == 24 ? 37.91045f : position);
        else if (in (l, { 5, 7, 9, 10, 11, 14, 18 }))
            c.minorMarks.add (position);
    }
}
} // namespace

// Starts from an empty record, so whatever a case does not set stays unset and is later skipped by
// applyMeterCaption.
LatheMeterCaption latheMeterCaption (LatheMeterKind kind, bool imperial, int pitchType)
{
    LatheMeterCaption c;
    switch (kind)
    {
        case LatheMeterKind::width:
            c.caption = "Groove Width";
            c.unit = imperial ? juce::String ("mil") : micrometres;
            widthMarks (c, imperial);
            c.hasScale = true;
            c.warning = imperial ? 6.0f : 250.0f;
            c.maximum = 250.0f;
            c.stereo = false;
            c.scaleMin = 0.0f;
            c.scaleMax = 250.0f;
            break;
        case LatheMeterKind::pitch:
        {
            // In the lines type the marks and the unit change, but the axis limits below stay in
            // um for both types.
            const bool lines = pitchType == 0;
            c.caption = "Pitch";
            if (lines)
                c.unit = imperial ? "LPIx100" : "R/mm";
            else
                c.unit = imperial ? juce::String ("mil") : micrometres;
            if (lines)
                pitchLinesMarks (c, imperial);
            else
                pitchDistanceMarks (c, imperial);
            c.hasScale = true;
            c.warning = lines ? 1000.0f : (imperial ? 14.0f : 350.0f);
            c.maximum = 350.0f;
            c.stereo = false;
            c.scaleMin = 25.0f;
            c.scaleMax = 350.0f;
            c.ellipsisForThousand = true;
            break;
        }
        case LatheMeterKind::velocity:
            c.caption = "Velocity";
            c.unit = "cm/s";
            for (int i = 0; i <= 60; ++i)
            {
                // Every whole cm/s gets a mark: multiples of 5 are major, and of those the
                // multiples of 10 are labelled.
                if (i % 10 == 0)
                {
                    c.labelPositions.add ((float) i);
                    c.labelTexts.add (juce::String (i));
                }
                (i % 5 == 0 ? c.majorMarks : c.minorMarks).add ((float) i);
            }
            c.hasScale = true;
            c.warning = 60.0f;
            c.maximum = 60.0f;
            c.stereo = true;
            c.scaleMin = 0.0f;
            c.scaleMax = 60.0f;
            break;
        case LatheMeterKind::temperature:
            c.caption = "Temp";
            c.unit = juce::String::fromUTF8 (degreesCelsius);
            // The flag is still needed with empty lists, because it is what sends the scale range
            // 0 to 200 to the meter.
            c.hasScale = true; // no marks
            c.stereo = false;
            c.warning = 200.0f;
            c.temperatureZones = true;
            c.maximum = 200.0f;
            c.scaleMin = 0.0f;
            c.scaleMax = 200.0f;
            break;
        case LatheMeterKind::thd:
        case LatheMeterKind::snr:
            c.caption = kind == LatheMeterKind::thd ? "THD" : "SNR";
            c.unit = "dB";
            c.stereo = false;
            // Set in place of maximum and warning, which stay unset here, so applyMeterCaption
            // calls the one combined setter and neither of the single ones.
            c.maximumAndWarning = 0.0f;
            break;
        case LatheMeterKind::currentL:
        case LatheMeterKind::currentR:
            c.caption = kind == LatheMeterKind::currentL ? "Current L" : "Current R";
            c.unit = "A";
            // The channel count is left unset for the current boxes, so the meter keeps the one it
            // has.
            c.maximumAndWarning = 1.5f;
            break;
        case LatheMeterKind::other:
            break;
    }
    return c;
}

// A field left unset causes no call, so a setting from an earlier record is not cleared here. For
// a record of kind other, the repaint is the one thing that happens.
void applyMeterCaption (GenericMeter& meter, const LatheMeterCaption& c, const MeterColourZones* temperatureZones)
{
    // One filled text is enough to send both, so an empty caption or unit goes along with the
    // other.
    if (c.caption.isNotEmpty() || c.unit.isNotEmpty())
        meter.setCaptionAndUnit (c.caption, c.unit);
    if (c.stereo.has_value())
        meter.setStereo (*c.stereo);
    if (c.maximum.has_value())
        meter.setMaximum (*c.maximum);
    if (c.warning.has_value())
        meter.setWarningLevel (*c.warning);
    if (c.maximumAndWarning.has_value())
        meter.setMaximumAndWarning (*c.maximumAndWarning);
    if (c.hasScale)
        meter.setScaleMarks (c.minorMarks, c.majorMarks, c.labelPositions, c.labelTexts, c.scaleMin, c.scaleMax);
    if (c.ellipsisForThousand)
        meter.setValueText (1000.0f, "...");
    if (c.temperatureZones)
        meter.setColourZones (temperatureZones);
    meter.repaint();
}

StereoMeterMarks stereoMeterMarks()
{
    StereoMeterMarks m;
    // Counts in whole tenths so that the tests are exact and n / 10 yields just -1, 0 and 1 as
    // labels. The remainder tests work for negative n too: -4 gives a minor mark at -0.4, and odd
    // n give none.
    for (int n = -10; n <= 10; ++n)
    {
        const float v = (float) n / 10.0f;
        if (n % 10 == 0)
        {
            m.majorMarks.add (v);
            m.labelPositions.add (v);
            m.labelTexts.add (juce::String (n / 10));
        }
        else if (n % 2 == 0)
        {
            m.minorMarks.add (v);
        }
    }
    return m;
}
