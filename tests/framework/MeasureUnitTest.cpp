// Measure units and the distance kinds in metric and imperial display.
#include "framework/DistanceParameter.h"
#include "framework/LogDistanceParameter.h"
#include "framework/MeasureUnit.h"
#include "tests/support/TestSupport.h"

// A plain char pointer is taken as ASCII by juce::String, so texts with a micro or degree sign are
// marked as UTF-8.
static juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

TEST (MeasureUnit, LabelsAndConversions)
{
    EXPECT_EQ (unitLabel (millimetres, false), "mm");
    EXPECT_EQ (unitLabel (millimetres, true), "inch");
    EXPECT_EQ (unitLabel (micrometres, false), utf8 ("\xce\xbcm"));
    // The literal is split because F is a hex digit and would otherwise be read as part of the
    // \xb0 escape; the m after \xbc needs no split.
    EXPECT_EQ (unitLabel (degreesCelsius, true), utf8 ("\xc2\xb0" "F"));
    EXPECT_EQ (unitLabel (99, false), "");
    EXPECT_DOUBLE_EQ (toImperialUnits (20.0, degreesCelsius), 68.0);
    EXPECT_DOUBLE_EQ (fromImperialUnits (68.0, degreesCelsius), 20.0);
    EXPECT_DOUBLE_EQ (toImperialUnits (2.54, centimetres), 1.0);
    EXPECT_EQ (imperialDecimals (micrometres, 0), 2);
    // An inch is larger than a millimetre, so it needs an extra decimal to show similar detail;
    // Fahrenheit keeps the count.
    EXPECT_EQ (imperialDecimals (millimetres, 2), 3);
    EXPECT_EQ (imperialDecimals (degreesCelsius, 1), 1);
}

TEST (MeasureUnit, Formatting)
{
    // Rounds to zero at two decimals, and the minus sign must not survive.
    EXPECT_EQ (formatUnitValue (-0.001, 1, 2, false, false), "0.00");
    EXPECT_EQ (formatUnitValue (20.0, degreesCelsius, 1, true, true), utf8 ("68.0 \xc2\xb0" "F"));
    // formatDistance takes metres: 0.00012 m is 120 micrometres, which divided by 25.4 gives 4.72
    // mil.
    EXPECT_EQ (formatDistance (0.00012, micrometres, 0, false, true), utf8 ("120 \xce\xbcm"));
    EXPECT_EQ (formatDistance (0.00012, micrometres, 0, true, true), "4.72 mil");
    EXPECT_EQ (formatDistance (0.07, centimetresPerSecond, 1, false, true), "7.0 cm/s");
}

TEST (DistanceParameter, MetricAndImperialDisplay)
{
    DistanceParameter depth ("Depth", {}, millimetres, 0.0, 10.0, 1.0, 2);
    EXPECT_EQ (depth.getTypeName(), "Parameter");
    EXPECT_EQ (depth.getUnit(), "mm");
    EXPECT_EQ (depth.valueToText (1.0), "1.00");
    EXPECT_EQ (depth.normalisedToTextWithUnit (depth.valueToNormalised (1.0)), "1.00 mm");

    depth.setImperial (true);
    // 1 / 25.4 is 0.03937, cut to three decimals; the i suffix marks the text as imperial, so
    // textToValue can convert it back to 0.039 * 25.4 = 0.9906.
    EXPECT_EQ (depth.valueToText (1.0), "0.039i");
    EXPECT_EQ (depth.normalisedToTextWithUnit (depth.valueToNormalised (1.0)), "0.039 inch");

    double x = 0.0;
    EXPECT_TRUE (depth.textToValue ("0.039i", x));
    EXPECT_NEAR (x, 0.9906, 1e-12);
    EXPECT_TRUE (depth.textToValue ("2.5", x));
    EXPECT_EQ (x, 2.5) << "without the suffix a text is metric";
    x = -1.0;
    EXPECT_FALSE (depth.textToValue ("nani", x));
    EXPECT_EQ (x, -1.0) << "not written on failure";

    float n = 0.0f;
    // Unlike textToValue, this reads a bare number in the displayed system, so 0.1 with or without
    // the suffix is 0.1 * 25.4 = 2.54 mm. The tolerance allows for the float normalised value.
    EXPECT_TRUE (depth.textWithUnitToNormalised ("0.1", n));
    EXPECT_NEAR (depth.normalisedToValue (n), 2.54, 1e-5) << "in imperial display a bare number is inches";
    EXPECT_TRUE (depth.textWithUnitToNormalised ("0.1i", n));
    EXPECT_NEAR (depth.normalisedToValue (n), 2.54, 1e-5) << "converted once, not twice";

    DistanceParameter temperature ("Temp", {}, degreesCelsius, -20.0, 200.0, 20.0, 1);
    temperature.setImperial (true);
    EXPECT_EQ (temperature.getText(), "68.0i");
    EXPECT_EQ (temperature.normalisedToTextWithUnit (temperature.getNormalisedValue()), utf8 ("68.0 \xc2\xb0" "F"));
}

TEST (DistanceParameter, SwitchingSystemsReRoundsAndNotifies)
{
    DistanceParameter depth ("Depth", {}, millimetres, 0.0, 10.0, 1.0, 2);
    EXPECT_EQ (depth.getProcessingValue(), 1.0);
    depth.setImperial (true);
    // 1 mm is 0.03937 inch, which rounds to 0.039 inch and so moves the value itself, not just its
    // text.
    EXPECT_NEAR (depth.getProcessingValue(), 0.9906, 1e-12) << "lands on the imperial grid";
    EXPECT_EQ (depth.getChangeFlags(), 0xffff);
    // Cleared so that the next check shows that setting the same system again raises no flag.
    depth.testAndClearFlags (-1);
    depth.setImperial (true);
    EXPECT_EQ (depth.getChangeFlags(), 0);

    DistanceParameter round ("Round", {}, millimetres, 0.0, 25.4, 0.0, 1);
    round.setImperial (true);
    EXPECT_EQ (round.getChangeFlags(), 0) << "0 is on both grids";

    DistanceParameter width ("Width", {}, millimetres, 0.0, 25.4, 1.0, 1);
    // In metric display the range of 25.4 mm at one decimal holds 254 steps, the count handed to
    // niceStepCount.
    EXPECT_FLOAT_EQ (width.getNormalisedInterval (false), (float) (1.0 / Parameter::niceStepCount (254.0, 0.0, 25.4, 90.0)));
    width.setImperial (true);
    EXPECT_FLOAT_EQ (width.getNormalisedInterval (false), 0.02f) << "1 inch in steps of 0.02 inch";
}

TEST (LogDistanceParameter, LogarithmicWithImperialTexts)
{
    LogDistanceParameter pitch ("Pitch", {}, micrometres, 10.0, 1000.0, 100.0, 0);
    // 100 is the geometric middle of 10 and 1000, one decade from either end, so it sits at half
    // the range.
    EXPECT_FLOAT_EQ (pitch.getNormalisedValue(), 0.5f);
    EXPECT_FALSE (pitch.usesLinearSnapSteps());
    EXPECT_EQ (pitch.getText(), "100");
    pitch.setImperial (true);
    EXPECT_EQ (pitch.getText(), "3.94i");
    double x = 0.0;
    EXPECT_TRUE (pitch.textToValue ("1i", x));
    EXPECT_DOUBLE_EQ (x, 25.4);
}
