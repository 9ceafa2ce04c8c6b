// The kinds of Parameter: choices, switches, decibels, logarithmic ranges, frequencies and times.
#include "framework/BooleanParameter.h"
#include "framework/DecibelParameter.h"
#include "framework/DiscreteParameter.h"
#include "framework/FrequencyParameter.h"
#include "framework/LogParameter.h"
#include "framework/TimeParameter.h"
#include "tests/support/TestSupport.h"

TEST (DiscreteParameter, ChoicesShowAndRead)
{
    // The range 0 to 2 matches the three choices, so a value is the index of its choice.
    DiscreteParameter quality ("Quality", {}, {}, 0, 2, 0, "Eco|Precise|Insane");
    EXPECT_EQ (quality.getTypeName(), "DiscreteParameter");
    EXPECT_EQ (quality.getNumSteps(), 3);
    EXPECT_EQ (quality.valueToText (1.0), "Precise");
    // 1.4 rounds to index 1, while 3.0 lies past the last choice and gives an empty text.
    EXPECT_EQ (quality.valueToText (1.4), "Precise");
    EXPECT_EQ (quality.valueToText (3.0), "");
    EXPECT_EQ (quality.valueToText (0.0), "Eco") << "choices are not special texts";

    double x = -1.0;
    EXPECT_TRUE (quality.textToValue ("insane", x));
    EXPECT_EQ (x, 2.0);
    // No choice is called "1", so the text is read as a number, here the index itself.
    EXPECT_TRUE (quality.textToValue ("1", x));
    EXPECT_EQ (x, 1.0);
    // A failed read still overwrites x with 0.0, so callers must test the result before using the
    // value.
    EXPECT_FALSE (quality.textToValue ("ultra", x));
    EXPECT_EQ (x, 0.0);

    // "10" is the choice at index 1; read as a number it would fall outside 0 to 2.
    DiscreteParameter numeric ("N", {}, {}, 0, 2, 0, "7|10|12");
    EXPECT_TRUE (numeric.textToValue ("10", x));
    EXPECT_EQ (x, 1.0) << "a matching choice wins over the number read";

    DiscreteParameter plain ("P", {}, {}, 1, 200, 100);
    EXPECT_EQ (plain.valueToText (57.6), "58");
    plain.setValue (57.6, true);
    EXPECT_EQ (plain.getProcessingValue(), 57.6) << "not rounded for processing";
}

TEST (BooleanParameter, TextsAndFixedRange)
{
    BooleanParameter b ("Bypass", {}, {}, false, "Off|On");
    EXPECT_EQ (b.getTypeName(), "BooleanParameter");
    EXPECT_EQ (b.getNumSteps(), 2);
    EXPECT_EQ (b.valueToText (0.0), "Off");
    EXPECT_EQ (b.valueToText (0.7), "On");
    // The range of a switch cannot be changed: this call leaves it at 0 to 1.
    b.setRange (5.0, 9.0);
    EXPECT_EQ (b.getMinimum(), 0.0);
    EXPECT_EQ (b.getMaximum(), 1.0);

    BooleanParameter noTexts ("X", {}, {}, true);
    EXPECT_EQ (noTexts.getText(), "") << "never a number";
    EXPECT_TRUE (noTexts.getValueAsBool());
}

TEST (DecibelParameter, ProcessesTheGainOfTheDisplayedValue)
{
    // The default of -6 dB is processed as 10^(-6/20), about 0.501. The type flags stay 0 although
    // noUndo is passed, so they don't report the flags given to the constructor.
    DecibelParameter gain ("Gain", {}, "dB", -24.0, 24.0, -6.0, 3, {}, Parameter::noUndo);
    EXPECT_EQ (gain.getTypeName(), "DecibelParameter");
    EXPECT_EQ (gain.getDecimals(), 1);
    EXPECT_EQ (gain.getTypeFlags(), 0u);
    EXPECT_DOUBLE_EQ (gain.getProcessingValue(), 0.5011872336272722);
    gain.setValue (-6.04, true);
    EXPECT_DOUBLE_EQ (gain.getProcessingValue(), 0.5011872336272722) << "rounded to 1 decimal first";
    EXPECT_FALSE (gain.usesLinearSnapSteps());
}

TEST (LogParameter, EqualPositionStepsGiveEqualRatios)
{
    // On a logarithmic range the middle is the geometric mean: sqrt(1 * 100) = 10. A quarter of
    // the way gives 100^0.25, about 3.16, and values above the maximum stop at position 1.
    LogParameter ratio ("Ratio", {}, {}, 1.0, 100.0, 10.0, 1);
    EXPECT_FLOAT_EQ (ratio.getNormalisedValue(), 0.5f);
    EXPECT_NEAR (ratio.normalisedToValue (0.25f), std::sqrt (10.0), 1e-5);
    EXPECT_EQ (ratio.normalisedToValue (0.0f), 1.0);
    EXPECT_EQ (ratio.normalisedToValue (1.0f), 100.0);
    EXPECT_FLOAT_EQ (ratio.valueToNormalised (1000.0), 1.0f);

    // The first step, from 1 to 11, fixes the ratio at 11; the next value would be 121, beyond
    // 100, so two remain.
    EXPECT_TRUE (ratio.parseSnapList (":1:100:10"));
    ASSERT_EQ (ratio.getSnapValues().size(), 2u) << "a value step of 10 from 1 is a ratio of 11";
    EXPECT_NEAR (ratio.getSnapValues()[1], 11.0, 1e-4);
    // The trailing L keeps the steps linear: 1, 26, 51, 76, and 101 is out of range.
    EXPECT_TRUE (ratio.parseSnapList (":1:100:25L"));
    EXPECT_EQ (ratio.getSnapValues(), (std::vector<double> { 1, 26, 51, 76 }));

    // The mapping follows the new range: sqrt(10 * 1000) = 100.
    ratio.setRange (10.0, 1000.0);
    EXPECT_NEAR (ratio.normalisedToValue (0.5f), 100.0, 1e-4);
}

TEST (FrequencyParameter, TextsAndProcessingValue)
{
    FrequencyParameter f ("Freq", {}, 20.0, 20000.0, 1000.0);
    EXPECT_EQ (f.getTypeName(), "FrequencyParameter");
    EXPECT_EQ (f.getUnit(), "Hz");
    EXPECT_EQ (f.getTypeFlags(), (juce::uint32) Parameter::sampleRateDependent);
    // Position is log(1000 / 20) / log(20000 / 20), about 0.57.
    EXPECT_FLOAT_EQ (f.getNormalisedValue(), (float) (std::log (50.0) / std::log (1000.0)));
    EXPECT_EQ (f.valueToText (1234.4), "1234");
    // Larger values are shown more coarsely: 1234.4 loses its fraction, 3456 goes to the nearest
    // hundred. Only the text with a unit switches to kHz.
    EXPECT_EQ (f.valueToText (3456.0), "3500");
    EXPECT_EQ (f.valueToTextWithUnit (3456.0), "3.5 kHz");
    EXPECT_EQ (f.valueToTextWithUnit (440.0), "440 Hz");

    double x = 0.0;
    // A decimal comma is accepted, and k multiplies by 1000.
    EXPECT_TRUE (f.textToValue ("3,5k", x));
    EXPECT_EQ (x, 3500.0);
    EXPECT_TRUE (f.textToValue ("2", x));
    EXPECT_EQ (x, 2.0);
    // The same "2" is 2 Hz for textToValue but 2 kHz here, where a unit is expected; 2 Hz would
    // lie below the 20 Hz minimum.
    EXPECT_TRUE (f.textWithUnitToValue ("2", x));
    EXPECT_EQ (x, 2000.0);
    EXPECT_FALSE (f.textToValue ("inf k", x));

    // Processing uses the same rounding as the text, so what is heard matches what is shown.
    f.setValue (3456.0, true);
    EXPECT_EQ (f.getProcessingValue(), 3500.0);
    f.setValue (1234.4, true);
    EXPECT_EQ (f.getProcessingValue(), 1234.0);

    // The special text stands for the minimum, 10 Hz, and is matched regardless of case.
    FrequencyParameter off ("HP", {}, 10.0, 200.0, 10.0, 1, "Off|");
    EXPECT_EQ (off.valueToTextWithUnit (10.0), "Off");
    EXPECT_TRUE (off.textToValue ("OFF", x));
    EXPECT_EQ (x, 10.0);
}

// One row: a value in milliseconds and the texts expected without and with the unit.
struct TimeCase
{
    double value;
    const char* text;
    const char* textWithUnit;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// TimeCase.
void PrintTo (const TimeCase& c, std::ostream* os) { *os << c.value << " ms"; }

class TimeParameterText : public ::testing::TestWithParam<TimeCase> {};

TEST_P (TimeParameterText, ShowsMillisecondsAndSeconds)
{
    TimeParameter t ("Release", {}, 0.1, 5000.0, 100.0);
    EXPECT_EQ (t.valueToText (GetParam().value), GetParam().text);
    EXPECT_EQ (t.valueToTextWithUnit (GetParam().value), GetParam().textWithUnit);
}

// Decimals shrink as values grow, from 0.50 to 5.0 to 50. At 750 only the text with a unit changes
// to seconds, rounded to 0.8; 500 still shows milliseconds.
INSTANTIATE_TEST_SUITE_P (Table, TimeParameterText, ::testing::Values (
    TimeCase { 0.5, "0.50", "0.50 ms" },
    TimeCase { 5.0, "5.0", "5.0 ms" },
    TimeCase { 50.0, "50", "50 ms" },
    TimeCase { 500.0, "500", "500 ms" },
    TimeCase { 750.0, "750", "0.8 sec" }),
    testsupport::NameFromPrintTo());

TEST (TimeParameter, ReadsSecondsAndProcessesRounded)
{
    TimeParameter t ("Release", {}, 0.1, 5000.0, 100.0);
    EXPECT_EQ (t.getTypeName(), "TimeParameter");
    EXPECT_EQ (t.getUnit(), "ms");
    double x = 0.0;
    EXPECT_TRUE (t.textToValue ("1.5 sec", x));
    EXPECT_EQ (x, 1500.0);
    EXPECT_TRUE (t.textToValue ("1.5 S", x));
    EXPECT_EQ (x, 1500.0);
    // Without a space the s is not taken as a unit, so the number stays 1.5 ms.
    EXPECT_TRUE (t.textToValue ("1.5s", x));
    EXPECT_EQ (x, 1.5) << "a single token";
    EXPECT_TRUE (t.textToValue ("20 ms", x));
    EXPECT_EQ (x, 20.0);
    // 0.05 is under the 0.1 ms minimum, so it becomes 0.05 * 1000 = 50 ms.
    EXPECT_TRUE (t.textWithUnitToValue ("0.05", x));
    EXPECT_EQ (x, 50.0) << "below the range, read as seconds";

    // Each value keeps two significant digits, as in the displayed texts: 4.56 becomes 4.6 and
    // 45.6 becomes 46.
    for (auto [value, processed] : std::vector<std::pair<double, double>> { { 0.456, 0.46 }, { 4.56, 4.6 }, { 45.6, 46.0 } })
    {
        t.setValue (value, true);
        EXPECT_DOUBLE_EQ (t.getProcessingValue(), processed) << value;
    }
}
