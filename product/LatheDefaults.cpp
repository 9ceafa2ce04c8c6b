/*
 * Turns three choices (width style, pitch mode, unit system) into one line of attribute text that
 * sets width, land, pitch and level parameters together. Width and land are picked in metres first
 * and changed to micrometres or mils only when written. Values that depend on none of the choices
 * are constants.
 */
#include "product/LatheDefaults.h"

#include "dsp/LevelConversion.h"
#include "framework/NumberText.h"

namespace
{
    // The value is written as it is, without escaping, so it must not contain a quote.
    void append (juce::String& text, const char* id, const juce::String& value)
    {
        text << id << "=\"" << value << "\" ";
    }

    juce::String fixed (double x, int decimals) { return NumberText::fixed (x, decimals); }

    // Levels pass through gain and back, as the processor stores them.
    juce::String decibelText (double decibels) { return fixed (gainToDecibels (decibelsToGain (decibels)), 1); }
}

juce::String formatGrooveWidthPresetAttributes (const LatheDefaults& d)
{
    // Any style other than deep counts as normal.
    const bool deep = d.grooveWidthStyle == LatheDefaults::deep;

    // Widths in metres: metric presets use round micrometres, imperial ones round mils.
    const double initialWidth = d.imperial ? (deep ? 7.62e-5 : 5.08e-5) : (deep ? 7.5e-5 : 6.5e-5);
    const double land = d.imperial ? (deep ? 2.54e-5 : 1.27e-5) : (deep ? 2.5e-5 : 1.25e-5);

    juce::String text;
    append (text, "MinimalGrooveWidthUM", fixed (55.0, 1));
    append (text, "MarkPitchMM", fixed (0.5, 1));
    append (text, "MarkLengthSec", fixed (2.0, 1));
    append (text, "dBFS_for_0_dB", decibelText (-6.0));
    append (text, "cm_sec_for_0_dB", fixed (7.0, 1));
    append (text, "PreviewLookaheadR", "1/2");
    append (text, "PreviewOffset", decibelText (0.0));
    // Written in variable pitch mode too; FixedPitchMode below carries the mode itself.
    append (text, "FixedPitchR_mm", fixed (deep ? 6.0 : 7.0, 1));
    append (text, "FixedPitchMode", d.pitchMode == LatheDefaults::fixedPitch ? "1" : "0");
    append (text, "DynamicLandControl", fixed (0.0, 0));
    if (d.imperial)
    {
        // Metres to mils: 5.08e-5 m is 50.8 um, and divided by 25.4 that is 2 mil.
        append (text, "InitialGrooveWidthUM", fixed (initialWidth * 1.0e6 / 25.4, 2) + "i");
        append (text, "LandUM", fixed (land * 1.0e6 / 25.4, 1) + "i");
    }
    else
    {
        // 1.25e-5 m prints as "12": 12.499999999999998 micrometres rounds down.
        append (text, "InitialGrooveWidthUM", fixed (initialWidth * 1.0e6, 1));
        append (text, "LandUM", fixed (land * 1.0e6, 0));
    }
    return text;
}
