/*
 * Checks the table of meter captions, units, warning levels and scale marks, and then that
 * applying a record really changes a meter component. A record is looked up by meter kind, by
 * metric or imperial units and, for the pitch meter, by display type: 0 counts grooves per length,
 * 1 shows their distance. Width and pitch marks are placed in micrometres whatever the unit of
 * their labels, so the expected positions are conversions such as 25.4 per mil. The later test
 * passes such records to applyMeterCaption and reads the result back from the meters.
 */
#include "product_editor/BoxMeter.h"
#include "product_editor/LatheMeterCaptions.h"
#include "product_editor/LinearMeter.h"
#include "product_editor/TempBoxMeter.h"
#include "tests/product_editor/MeterTestKit.h"

#include <gmock/gmock.h>

namespace
{
using LatheMeterCaptionsTest = testsupport::GuiTest;
using K = LatheMeterKind;

// Works on a copy, so marks can be compared as a set of values without depending on the order in
// which the table adds them.
std::vector<float> sorted (const juce::Array<float>& a)
{
    std::vector<float> v (a.begin(), a.end());
    std::sort (v.begin(), v.end());
    return v;
}

/** Label texts left to right on the value axis. */
juce::StringArray labelsByPosition (const LatheMeterCaption& c)
{
    // Positions and texts are parallel arrays, so they are paired before sorting; sorting the
    // positions alone would separate each label from its place.
    std::vector<std::pair<float, juce::String>> pairs;
    for (int i = 0; i < c.labelPositions.size(); ++i)
        pairs.emplace_back (c.labelPositions[i], c.labelTexts[i]);
    std::sort (pairs.begin(), pairs.end(), [] (auto& a, auto& b) { return a.first < b.first; });
    juce::StringArray out;
    for (auto& p : pairs)
        out.add (p.second);
    return out;
}

} // namespace

TEST (LatheMeterCaptionTables, CaptionsUnitsAndRanges)
{
    // This is the Greek letter mu (U+03BC). The separate micro sign U+00B5 looks alike but would
    // fail the string comparison.
    const auto mu = juce::String::charToString (0x03bc) + "m";
    const auto degC = juce::String::charToString (0x00b0) + "C";
    struct Case { K kind; bool imperial; int type; const char* caption; juce::String unit; };
    // The unit system changes the unit of width and pitch, and the type changes that of pitch.
    // Velocity stays in cm/s and temperature in degrees Celsius with imperial set.
    const Case cases[] = {
        { K::width, false, 1, "Groove Width", mu },  { K::width, true, 1, "Groove Width", "mil" },
        { K::pitch, false, 1, "Pitch", mu },          { K::pitch, true, 1, "Pitch", "mil" },
        { K::pitch, false, 0, "Pitch", "R/mm" },      { K::pitch, true, 0, "Pitch", "LPIx100" },
        { K::velocity, false, 1, "Velocity", "cm/s" }, { K::velocity, true, 1, "Velocity", "cm/s" },
        { K::temperature, true, 1, "Temp", degC },     { K::thd, false, 1, "THD", "dB" },
        { K::snr, false, 1, "SNR", "dB" },             { K::currentL, false, 1, "Current L", "A" },
        { K::currentR, true, 1, "Current R", "A" },
    };
    for (const auto& c : cases)
    {
        const auto r = latheMeterCaption (c.kind, c.imperial, c.type);
        EXPECT_EQ (r.caption, juce::String (c.caption));
        EXPECT_EQ (r.unit, c.unit) << c.caption << " imperial " << c.imperial << " type " << c.type;
        // a value is a major or a minor mark, never both
        for (float m : r.majorMarks)
            EXPECT_FALSE (r.minorMarks.contains (m)) << c.caption << " " << m;
        EXPECT_EQ (r.labelPositions.size(), r.labelTexts.size());
    }
    // The warning is dereferenced, so width and pitch records must carry one. Its number depends
    // on the unit system: 250 for metric width, 6 for imperial.
    EXPECT_EQ (*latheMeterCaption (K::width, false, 1).warning, 250.0f);
    EXPECT_EQ (*latheMeterCaption (K::width, true, 1).warning, 6.0f);
    EXPECT_EQ (*latheMeterCaption (K::pitch, true, 1).warning, 14.0f);
    EXPECT_EQ (*latheMeterCaption (K::pitch, true, 0).warning, 1000.0f);
    EXPECT_EQ (latheMeterCaption (K::pitch, true, 0).scaleMin, 25.0f);
    EXPECT_TRUE (*latheMeterCaption (K::velocity, true, 1).stereo);
    EXPECT_TRUE (latheMeterCaption (K::other, false, 1).caption.isEmpty());
}

TEST (LatheMeterCaptionTables, ScaleMarks)
{
    const auto widthMetric = latheMeterCaption (K::width, false, 1);
    EXPECT_EQ (widthMetric.labelTexts, juce::StringArray ({ "0", "50", "100", "150", "200", "250" }));
    EXPECT_EQ (sorted (widthMetric.majorMarks), (std::vector<float> { 0, 50, 100, 150, 200, 250 }));
    // Steps of 10 from 0 to 250 give 26 values; the 6 multiples of 50 are major marks, which
    // leaves 20.
    EXPECT_EQ (widthMetric.minorMarks.size(), 20);
    EXPECT_TRUE (widthMetric.minorMarks.contains (240.0f) && ! widthMetric.minorMarks.contains (250.0f));

    const auto widthImperial = latheMeterCaption (K::width, true, 1);
    EXPECT_EQ (widthImperial.labelTexts, juce::StringArray ({ "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10" }));
    // Ten mil is 10 * 25.4 = 254 micrometres.
    EXPECT_NEAR (widthImperial.labelPositions[10], 254.0f, 1e-3f);
    EXPECT_EQ (widthImperial.minorMarks.size(), 40);

    const auto distance = latheMeterCaption (K::pitch, false, 1);
    EXPECT_EQ (distance.labelTexts, juce::StringArray ({ "100", "200", "300" }));
    EXPECT_EQ (sorted (distance.majorMarks), (std::vector<float> { 50, 100, 150, 200, 250, 300, 350 }));
    // The scale starts at 25, so the first multiple of 10 on it is 30.
    EXPECT_EQ (sorted (distance.minorMarks).front(), 30.0f);
    EXPECT_EQ (latheMeterCaption (K::pitch, true, 1).labelTexts,
               juce::StringArray ({ "0", "2", "4", "6", "8", "10", "12", "14" }));

    const auto linesMetric = latheMeterCaption (K::pitch, false, 0);
    // A count of n grooves per mm stands at 1000 / n micrometres, so the labels fall from left to
    // right. The "20" label is set apart from its mark: the mark is at 50, the text at 45.45.
    EXPECT_EQ (labelsByPosition (linesMetric), juce::StringArray ({ "20", "14", "10", "8", "6", "5", "4", "3" }));
    EXPECT_NEAR (linesMetric.labelPositions[linesMetric.labelTexts.indexOf ("20")], 45.454544f, 1e-4f);
    EXPECT_TRUE (linesMetric.majorMarks.contains (50.0f)) << "the 20 grooves mark stands at the scale's start";
    EXPECT_TRUE (linesMetric.majorMarks.contains (1000.0f / 7.0f)) << "7 grooves: mark only";
    EXPECT_TRUE (linesMetric.minorMarks.contains (1000.0f / 3.5f)) << "half steps up to 10";
    EXPECT_FALSE (linesMetric.minorMarks.contains (1000.0f / 21.0f)) << "21 and finer: nothing";

    const auto linesImperial = latheMeterCaption (K::pitch, true, 0);
    EXPECT_EQ (labelsByPosition (linesImperial), juce::StringArray ({ "6", "5", "4", "3", "2", "1.5", "1", "0.75" }));
    EXPECT_NEAR (linesImperial.labelPositions[linesImperial.labelTexts.indexOf ("6")], 37.91f, 1e-3f);
    // Labels count hundreds of lines per inch: 600 lines give 25400 / 600 = 42.33 micrometres for
    // the mark, while the text "6" sits further left at 37.91.
    EXPECT_NEAR (sorted (linesImperial.majorMarks).front(), 254.0f / 6.0f, 1e-3f);
    EXPECT_EQ (linesImperial.minorMarks.size(), 7);

    const auto velocity = latheMeterCaption (K::velocity, true, 1);
    EXPECT_EQ (velocity.labelTexts, juce::StringArray ({ "0", "10", "20", "30", "40", "50", "60" }));
    // Major marks every 5 from 0 to 60 make 13; the other 48 of the 61 whole numbers are minor
    // marks.
    EXPECT_EQ (velocity.majorMarks.size(), 13);
    EXPECT_EQ (velocity.minorMarks.size(), 48);

    const auto stereo = stereoMeterMarks();
    EXPECT_EQ (stereo.labelTexts, juce::StringArray ({ "-1", "0", "1" }));
    EXPECT_EQ (sorted (stereo.majorMarks), (std::vector<float> { -1, 0, 1 }));
    // Steps of 0.2 from -1 to 1 give 11 values, of which -1, 0 and 1 are major.
    EXPECT_EQ (stereo.minorMarks.size(), 8);
    EXPECT_NEAR (stereo.minorMarks.getFirst(), -0.8f, 1e-6f);
}

TEST_F (LatheMeterCaptionsTest, AppliedRecordsSetTheMetersAndSwitchingThePitchTypeReplacesEverything)
{
    LinearMeter pitch;
    pitch.setBounds (0, 0, 286, 92);
    applyMeterCaption (pitch, latheMeterCaption (K::pitch, false, 0), nullptr);
    EXPECT_EQ (pitch.getUnitLabel().getText(), "R/mm");
    EXPECT_EQ (pitch.getWarningLevel(), 1000.0f);
    // 1000 is the value that stands for a pitch of zero, so it is shown as dots and not as a
    // number.
    EXPECT_EQ (pitch.formatValue (1000.0f, 1), "...");
    // Kept from the first record so that the check after the second one can tell that the tick
    // path was rebuilt, and not just the labels.
    const auto linesTicks = pitch.getMajorTickPath().getBounds();

    applyMeterCaption (pitch, latheMeterCaption (K::pitch, false, 1), nullptr);
    EXPECT_EQ (pitch.getUnitLabel().getText(), juce::String::charToString (0x03bc) + "m");
    EXPECT_EQ (pitch.getWarningLevel(), 350.0f);
    EXPECT_EQ (pitch.getMaximum(), 350.0f);
    EXPECT_EQ (pitch.getScaleMin(), 25.0f);
    EXPECT_EQ (pitch.getScaleMax(), 350.0f);
    EXPECT_EQ (pitch.formatValue (1000.0f, 1), "...");
    EXPECT_NE (pitch.getMajorTickPath().getBounds(), linesTicks);

    LinearMeter velocity;
    applyMeterCaption (velocity, latheMeterCaption (K::velocity, true, 1), nullptr);
    EXPECT_TRUE (velocity.isStereo());
    EXPECT_EQ (velocity.getCaptionLabel().getText(), "Velocity");

    const MeterColourZones zones (20.0f, 40.0f, 120.0f, 200.0f, juce::Colours::green, juce::Colours::orange, juce::Colours::red);
    TempBoxMeter temp;
    applyMeterCaption (temp, latheMeterCaption (K::temperature, false, 1), &zones);
    EXPECT_EQ (temp.getMaximum(), 200.0f);
    EXPECT_EQ (temp.getWarningLevel(), 200.0f);

    BoxMeter current;
    applyMeterCaption (current, latheMeterCaption (K::currentR, false, 1), nullptr);
    EXPECT_EQ (current.getMaximum(), 1.5f);
    EXPECT_EQ (current.getWarningLevel(), 1.5f);
    EXPECT_EQ (current.getCaptionLabel().getText(), "Current R");

    BoxMeter other;
    // Set beforehand, so a caption overwritten by the empty record would show.
    other.setCaptionAndUnit ("Peak", "dBFS");
    applyMeterCaption (other, latheMeterCaption (K::other, false, 1), nullptr);
    EXPECT_EQ (other.getCaptionLabel().getText(), "Peak") << "meters outside the table are only repainted";
}
