/*
 * Checks how a Parameter turns its range, default, texts, curve and snap list into values, and
 * which change flags a write raises. The tests build parameters locally, drive them through their
 * public calls and read back the value, the normalised position or the flags. Number formatting
 * and snap list parsing are table tests: a row is a struct that the fixture receives through
 * GetParam, and PrintTo describes it. Flags stay set until they are taken, so tests with several
 * steps clear them in between to see just the next step's effect.
 */
#include "framework/Parameter.h"
#include "tests/support/TestSupport.h"

TEST (Parameter, IdShortNameAndNameFromTheConstructor)
{
    // The bar splits the first argument: the text before it becomes the ID and the text after it
    // the short name, while getName keeps the whole string.
    Parameter p ("Gain|G", {}, "dB", -10.0, 10.0, 0.0, 1);
    EXPECT_EQ (p.getID(), "Gain");
    EXPECT_EQ (p.getShortName(), "G");
    EXPECT_TRUE (p.hasShortName());
    EXPECT_EQ (p.getName(), "Gain|G");
    EXPECT_EQ (p.getTypeName(), "Parameter");

    Parameter q ("Trim", "Input trim", {}, 0.0, 1.0, 5.0, 0);
    EXPECT_FALSE (q.hasShortName());
    EXPECT_EQ (q.getDefault(), 5.0) << "the default is kept as given";
    EXPECT_EQ (q.getValue(), 1.0) << "the value is the clamped default";
    // Construction raises no flag, even here where the default 5.0 was clamped to the maximum 1.0.
    EXPECT_EQ (q.getChangeFlags(), 0);
}

struct TextCase
{
    // Texts separated by bars that replace the number at certain values: the first at the minimum,
    // the last at the maximum and, with three, the middle one at the centre. Must not be null,
    // because PrintTo dereferences it.
    const char* specialTexts;
    int decimals;
    double value;
    // UTF-8: the test decodes it through CharPointer_UTF8 before it compares.
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup. The expected text is left out, so
// two rows that differ only there would print alike.
void PrintTo (const TextCase& c, std::ostream* os)
{
    *os << c.value << " with " << c.decimals << " decimals";
    if (*c.specialTexts != 0)
        *os << " and texts " << c.specialTexts;
}

class ParameterText : public ::testing::TestWithParam<TextCase> {};

TEST_P (ParameterText, ShowsNumbersAndSpecialTexts)
{
    const auto& c = GetParam();
    Parameter p ("P", {}, {}, -10.0, 10.0, 0.0, c.decimals, c.specialTexts);
    EXPECT_EQ (p.valueToText (c.value), juce::String (juce::CharPointer_UTF8 (c.expected)));
}

// The range is -10 to 10, so 0.0 is the centre. Halves round upwards: 2.5 gives 3 and -2.5 gives
// -2. With two texts the centre stays a number; with three it takes the middle text, but 0.001 is
// not exactly the centre and shows as 0.00. An empty last text leaves the maximum as a number. A
// bar inside quotes does not split, and the quotes stay in the output.
INSTANTIATE_TEST_SUITE_P (Table, ParameterText, ::testing::Values (
    TextCase { "", 2, 0.126, "0.13" },
    TextCase { "", 0, 2.5, "3" },
    TextCase { "", 0, -2.5, "-2" },
    TextCase { "Off|On", 1, -10.0, "Off" },
    TextCase { "Off|On", 1, 10.0, "On" },
    TextCase { "Off|On", 1, 0.0, "0.0" },
    TextCase { "Off|Centre|On", 0, 0.0, "Centre" },
    TextCase { "Off|Centre|On", 2, 0.001, "0.00" },
    TextCase { "Brickwall|", 0, -10.0, "Brickwall" },
    TextCase { "Brickwall|", 0, 10.0, "10" },
    TextCase { "\"a|b\"|c", 0, -10.0, "\"a|b\"" }),
    testsupport::NameFromPrintTo());

TEST (Parameter, TextWithUnit)
{
    Parameter p ("P", {}, "dB", -10.0, 10.0, 0.0, 1, "Off|Mid|Max");
    EXPECT_EQ (p.valueToTextWithUnit (-10.0), "Off");
    EXPECT_EQ (p.valueToTextWithUnit (0.0), "Mid dB") << "a centre text also gets the unit";
    // One decimal with halves rounded up: 2.25 becomes 2.3.
    EXPECT_EQ (p.valueToTextWithUnit (2.25), "2.3 dB");
}

TEST (Parameter, ReadsNumbersSpecialTextsAndRefusesTheRest)
{
    Parameter p ("P", {}, {}, 0.0, 10.0, 5.0, 1, "Off|On");
    double x = 0.0;
    EXPECT_TRUE (p.textToValue ("1,5", x));
    EXPECT_EQ (x, 1.5);
    EXPECT_TRUE (p.textToValue ("12 dB", x));
    EXPECT_EQ (x, 12.0) << "numbers are not clamped when read";
    // Special texts match without regard to case and stand for the ends of the range, here 0 and
    // 10.
    EXPECT_TRUE (p.textToValue ("off", x));
    EXPECT_EQ (x, 0.0);
    EXPECT_TRUE (p.textToValue ("ON", x));
    EXPECT_EQ (x, 10.0);

    for (const char* bad : { "loud", "", "nan", "inf", "-inf" })
    {
        EXPECT_FALSE (p.textToValue (bad, x)) << bad;
        // A refused text still writes the output: x held 10.0 from "ON" and now reads 5.0. Default
        // and current value are both 5.0 here, so a caller must check the return value and not x.
        EXPECT_EQ (x, 5.0) << bad;
        EXPECT_FALSE (p.setValueFromText (bad)) << bad;
        EXPECT_EQ (p.getValue(), 5.0) << bad;
    }
    EXPECT_EQ (p.getChangeFlags(), 0);

    EXPECT_TRUE (p.setValueFromText ("2.5"));
    EXPECT_EQ (p.getValue(), 2.5);
    EXPECT_EQ (p.getChangeFlags(), Parameter::valueChangedBits);
}

TEST (Parameter, InvertedMappingKeepsTheLimitedRangeOrdered)
{
    Parameter p ("P", {}, {}, 0.0, 10.0, 0.0, 0, {}, Parameter::inverted);
    EXPECT_EQ (p.valueToNormalised (0.0), 1.0f);
    EXPECT_EQ (p.valueToNormalised (10.0), 0.0f);
    // Inverted: (1 - 0.25) * 10 = 7.5.
    EXPECT_EQ (p.normalisedToValue (0.25f), 7.5);
    p.setLimitedRange (2.0, 8.0, 5.0, 0);
    float low = 0.0f, high = 0.0f;
    p.getLimitedRangeNormalised (low, high);
    // Inverted, the limit 2 lies at 0.8 and the limit 8 at 0.2. The two are swapped on the way
    // out, so low stays below high.
    EXPECT_FLOAT_EQ (low, 0.2f);
    EXPECT_FLOAT_EQ (high, 0.8f);
}

TEST (Parameter, LimitedRangeClampsReadsButKeepsTheStoredValue)
{
    Parameter p ("P", {}, {}, 0.0, 10.0, 9.0, 0);
    p.setLimitedRange (2.0, 8.0, 4.0, 0);
    EXPECT_EQ (p.getValue(), 8.0);
    EXPECT_EQ (p.getRawValue(), 9.0);
    EXPECT_EQ (p.getMarkerValue(), 4.0);
    // The value bits are raised along with the range bit: the value that readers get went from 9
    // to 8 although nothing was written.
    EXPECT_EQ (p.getChangeFlags(), Parameter::valueChangedBits | Parameter::limitedRangeChangedBit);
    EXPECT_FLOAT_EQ (p.getNormalisedValue(), 0.8f);
}

TEST (Parameter, SetValueAndSetNormalisedValueNotifyOnlyRealChanges)
{
    Parameter p ("P", {}, {}, 0.0, 10.0, 5.0, 0);
    p.setValue (5.0, false);
    EXPECT_EQ (p.getChangeFlags(), 0);
    // The second argument forces the notification even when the value is the same.
    p.setValue (5.0, true);
    EXPECT_EQ (p.getChangeFlags(), 0xffff);
    EXPECT_TRUE (p.testAndClearFlags (0xffff));

    p.setValue (20.0, false);
    EXPECT_EQ (p.getRawValue(), 20.0) << "stored as given";
    EXPECT_EQ (p.getValue(), 10.0);

    p.setValue (std::nan (""), true);
    EXPECT_EQ (p.getRawValue(), 20.0) << "a non-finite value is refused";

    // Eleven steps over 0 to 10 lie 0.1 apart. The start value 3.0 is step 3, and 0.32 still
    // rounds to step 3, so no flag is raised although the exact position is stored; 0.5 is step 5
    // and notifies.
    struct Stepped : Parameter
    {
        using Parameter::Parameter;
        int getNumSteps() const override { return 11; }
    } s ("S", {}, {}, 0.0, 10.0, 3.0, 0);
    s.setNormalisedValue (0.32f, false, 0xffff);
    EXPECT_EQ (s.getChangeFlags(), 0) << "same step: no notification";
    EXPECT_FLOAT_EQ (s.getNormalisedValue(), 0.32f);
    s.setNormalisedValue (0.5f, false, 0xffff);
    EXPECT_EQ (s.getChangeFlags(), 0xffff);
}

TEST (Parameter, RangeAndDefaultChanges)
{
    Parameter p ("P", {}, {}, 0.0, 10.0, 5.0, 0);
    // With true as the last argument the value 5 is kept and its position moves to 5 / 20 = 0.25.
    // With false, further down, the position 0.25 is kept and the value becomes 0.25 * 40 = 10.
    p.setRangeAndDefault (0.0, 20.0, 10.0, 1, true);
    EXPECT_EQ (p.getValue(), 5.0);
    EXPECT_FLOAT_EQ (p.getNormalisedValue(), 0.25f);
    EXPECT_EQ (p.getDefault(), 10.0);
    EXPECT_EQ (p.getChangeFlags(), 0xffff | Parameter::rangeChangedBit);
    // All bits, since 0xffff alone may not cover the range bit.
    p.testAndClearFlags (-1);

    p.setRangeAndDefault (0.0, 40.0, 10.0, 1, false);
    EXPECT_EQ (p.getValue(), 10.0) << "the position stays, the value follows the range";

    p.testAndClearFlags (-1);
    p.setDefault (10.0);
    EXPECT_EQ (p.getChangeFlags(), 0);
    EXPECT_EQ (p.setDefaultNormalised (0.5f), 20.0);
    EXPECT_EQ (p.getChangeFlags(), Parameter::defaultChangedBit);
}

TEST (Parameter, CurveMapsBothWays)
{
    Parameter p ("P", {}, {}, 0.0, 100.0, 0.0, 0);
    p.setCurve ({ { 0.5f, 0.1f } }); // the lower half of the travel covers the first tenth
    EXPECT_FLOAT_EQ (p.valueToNormalised (10.0), 0.5f);
    EXPECT_FLOAT_EQ (p.valueToNormalised (5.0), 0.25f);
    // Above the curve point the map runs straight from (0.5, 0.1) to (1, 1): halfway along,
    // position 0.75 covers 0.1 + 0.45 = 0.55 of the range, which is 55.
    EXPECT_FLOAT_EQ (p.valueToNormalised (55.0), 0.75f);
    EXPECT_NEAR (p.normalisedToValue (0.75f), 55.0, 1e-4);
    EXPECT_NEAR (p.normalisedToValue (0.25f), 5.0, 1e-4);
}

struct SnapCase
{
    const char* snapList;
    std::vector<double> expected;
    // When false, `expected` is ignored and the points are compared with the default snap list.
    bool accepted;
};

void PrintTo (const SnapCase& c, std::ostream* os)
{
    *os << (*c.snapList != 0 ? "snap list " : "empty snap list") << c.snapList;
}

class ParameterSnapList : public ::testing::TestWithParam<SnapCase> {};

TEST_P (ParameterSnapList, BuildsThePointsOfASpecification)
{
    const auto& c = GetParam();
    Parameter p ("P", {}, {}, 0.0, 10.0, 0.0, 0);
    EXPECT_EQ (p.parseSnapList (c.snapList), c.accepted);
    if (! c.accepted)
    {
        Parameter reference ("P", {}, {}, 0.0, 10.0, 0.0, 0);
        reference.buildDefaultSnapList();
        EXPECT_EQ (p.getSnapValues(), reference.getSnapValues()) << "refused: the default snap list instead";
        return;
    }
    // Must be an ASSERT: the loop below indexes the parsed points by the expected count.
    ASSERT_EQ (p.getSnapValues().size(), c.expected.size()) << c.snapList;
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_NEAR (p.getSnapValues()[i], c.expected[i], 1e-5) << c.snapList << " point " << i;
}

// The colon form is low, high and step. A trailing S makes the last number a count, so 5S over 0
// to 10 gives the same points as a step of 2. A missing high is the parameter's maximum, and a
// missing, zero or nan step counts as 1. A comma list gains both ends of the range. Refused are
// negative steps, a low that is not below the high, and steps so small or so many that the list
// would grow huge.
INSTANTIATE_TEST_SUITE_P (Table, ParameterSnapList, ::testing::Values (
    SnapCase { ":0:10:5S", { 0, 2, 4, 6, 8, 10 }, true },
    SnapCase { ":0:10:2", { 0, 2, 4, 6, 8, 10 }, true },
    SnapCase { ":0:4:", { 0, 1, 2, 3, 4 }, true },
    SnapCase { ":7::", { 7, 8, 9, 10 }, true },
    SnapCase { ":0:10:0", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, true },
    SnapCase { "1,2,5", { 0, 1, 2, 5, 10 }, true },
    SnapCase { "0,x,10", { 0, 10 }, true },
    SnapCase { "", { 10 }, true },
    SnapCase { ":0:10:-1", {}, false },
    SnapCase { ":0:10:1e-300", {}, false },
    SnapCase { ":0:10:nan", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, true },
    SnapCase { ":5:5:1", {}, false },
    SnapCase { ":8:2:1", {}, false },
    SnapCase { ":0:10:1000000S", {}, false },
    SnapCase { ":0:10:0.00001L", {}, false }),
    testsupport::NameFromPrintTo());

TEST (Parameter, LogarithmicSnapStepsThatStallAreRefused)
{
    // On a normalised-step parameter a value step beyond the top clamps to a zero position step.
    struct NormalisedSteps : Parameter
    {
        using Parameter::Parameter;
        bool usesLinearSnapSteps() const override { return false; }
    } p ("P", {}, {}, 0.0, 10.0, 0.0, 0);
    EXPECT_FALSE (p.parseSnapList (":10:20:1"));
    EXPECT_FALSE (p.parseSnapList (":1:10:1e-9"));
    EXPECT_TRUE (p.parseSnapList (":0:10:2.5"));
    EXPECT_EQ (p.getSnapValues().size(), 5u);
}

TEST (Parameter, SnappingPrefersTheBottomEndThenTheEarlierPoint)
{
    Parameter p ("P", {}, {}, 0.0, 10.0, 0.0, 0);
    p.parseSnapList ("");
    // Parsing replaces the earlier list: the points are now 2 and 8, at positions 0.2 and 0.8.
    p.parseSnapList (":2:8:6");
    ASSERT_EQ (p.getSnapValues(), (std::vector<double> { 2.0, 8.0 }));
    // The ends of the range attract too, although they are not in the list: 0.05 is nearer to 0
    // than to 0.2. The index still names a list entry, here the first.
    EXPECT_EQ (p.nearestSnapNormalised (0.05f), 0.0f);
    EXPECT_EQ (p.snapIndexForNormalised (0.05f), 0);
    EXPECT_EQ (p.nearestSnapNormalised (0.95f), 1.0f);
    EXPECT_EQ (p.snapIndexForNormalised (0.95f), 1);
    EXPECT_FLOAT_EQ (p.nearestSnapNormalised (0.7f), 0.8f);
    EXPECT_EQ (p.snapIndexForNormalised (0.7f), 1);

    Parameter empty ("E", {}, {}, 0.0, 10.0, 0.0, 0);
    EXPECT_EQ (empty.nearestSnapNormalised (0.5f), 0.0f);
}

TEST (Parameter, NiceStepCounts)
{
    // Over a range of 100, a limit of 15 gives 10 steps of width 10 and a limit of 90 gives 50
    // steps of width 2. A zero count, an empty range or a nan answers 1.
    EXPECT_DOUBLE_EQ (Parameter::niceStepCount (1000.0, 0.0, 100.0, 15.0), 10.0);
    EXPECT_DOUBLE_EQ (Parameter::niceStepCount (1000.0, 0.0, 100.0, 90.0), 50.0);
    EXPECT_DOUBLE_EQ (Parameter::niceStepCount (0.0, 0.0, 100.0, 15.0), 1.0);
    EXPECT_DOUBLE_EQ (Parameter::niceStepCount (10.0, 5.0, 5.0, 15.0), 1.0);
    EXPECT_DOUBLE_EQ (Parameter::niceStepCount (std::nan (""), 0.0, 1.0, 15.0), 1.0);
    EXPECT_DOUBLE_EQ (Parameter::niceStepCount (10.0, 0.0, 1.0, 0.0), 0.5) << "a limit below 1 counts as 1";

    Parameter p ("P", {}, {}, 0.0, 100.0, 0.0, 1);
    // The interval is one over the step count, 1 / 50, while the default snap list below uses 10
    // steps and so has 11 points.
    EXPECT_FLOAT_EQ (p.getNormalisedInterval (false), 0.02f);
    p.buildDefaultSnapList();
    EXPECT_EQ (p.getSnapValues(), (std::vector<double> { 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100 }));

    Parameter flat ("F", {}, {}, 3.0, 3.0, 3.0, 0);
    flat.buildDefaultSnapList();
    EXPECT_FLOAT_EQ (flat.getNormalisedInterval (false), 1.0f);
}

TEST (Parameter, InvalidParameterReadsAsConstructedWhateverIsWritten)
{
    auto& invalid = Parameter::getInvalid();
    // Forced writes as well as plain flag changes must leave no trace, because getInvalid hands
    // out a reference that callers can write to.
    invalid.setValue (0.7, true);
    invalid.setNormalisedValue (0.9f, true, 0xffff);
    invalid.setChangeFlags (0xffff);
    EXPECT_EQ (invalid.getID(), "invalid");
    EXPECT_EQ (invalid.getName(), "invalid");
    EXPECT_EQ (invalid.getText(), "0");
    EXPECT_EQ (invalid.getMinimum(), 0.0);
    EXPECT_EQ (invalid.getMaximum(), 1.0);
    EXPECT_EQ (invalid.getChangeFlags(), 0);
}
