/*
 * Checks how seconds become text in three forms and how the stored form is read back. A table
 * drives the formatting test, where one row gives a time and the text expected from all three
 * formatters. The parsing test covers signs, missing fields, unreadable text and huge numbers,
 * then sends times through both directions.
 */
#include "disc/TimeText.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    struct FormatCase
    {
        double seconds;
        const char* stored;
        const char* minutesSeconds;
        const char* minutesSecondsMillis;
    };

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // FormatCase.
    void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.seconds << " s"; }

    class TimeTextFormatTest : public ::testing::TestWithParam<FormatCase>
    {
    };
}

TEST_P (TimeTextFormatTest, FormatsAllThreeForms)
{
    const auto& c = GetParam();
    EXPECT_EQ (formatTimeText (c.seconds), c.stored);
    // The byte count leaves out the terminating null.
    EXPECT_EQ (timeTextBytes (c.seconds), std::strlen (c.stored));
    EXPECT_EQ (formatMinutesSeconds (c.seconds), c.minutesSeconds);
    EXPECT_EQ (formatMinutesSecondsMillis (c.seconds), c.minutesSecondsMillis);
}

// Rounding happens before the split into fields, so a carry reaches the minutes and hours. The
// form without milliseconds rounds to whole seconds, halves away from zero: 59.6 gives 01:00 and
// -1.5 gives -00:02. The two minute forms have no hours, so 3723 s reads 62:03. NaN is written as
// zero.
INSTANTIATE_TEST_SUITE_P (Table, TimeTextFormatTest, ::testing::Values (
    FormatCase { 0.0, "0:00:00.000", "00:00", "00:00.000" },
    FormatCase { 3723.0456, "1:02:03.046", "62:03", "62:03.046" },
    FormatCase { -1.5, "-0:00:01.500", "-00:02", "-00:01.500" },
    FormatCase { 59.6, "0:00:59.600", "01:00", "00:59.600" },
    FormatCase { 61.25, "0:01:01.250", "01:01", "01:01.250" },
    FormatCase { 0.9996, "0:00:01.000", "00:01", "00:01.000" },   // 999.6 ms rounds up to the next second
    FormatCase { 59.9996, "0:01:00.000", "01:00", "01:00.000" },
    FormatCase { 3599.9999, "1:00:00.000", "60:00", "60:00.000" },
    FormatCase { 35999.9996, "10:00:00.000", "600:00", "600:00.000" }, // the hours' digits grow as it rounds up
    FormatCase { -360000.0, "-100:00:00.000", "-6000:00", "-6000:00.000" },
    FormatCase { std::numeric_limits<double>::quiet_NaN(), "0:00:00.000", "00:00", "00:00.000" }),
    testsupport::NameFromPrintTo());

TEST (TimeTextTest, ParsingKeepsTheSignAndDefaultsMissingFields)
{
    struct Case { const char* text; double seconds; };

    // Fields fill from the hours down: "2:30" is 2 h 30 min, 7200 + 1800 = 9000 s. The unreadable
    // minutes in "0:0x:05.000" also keep the 5 seconds after them from counting.
    for (const auto& c : { Case { "1:02:03.046", 3723.046 },
                           Case { "-0:00:01.500", -1.5 },
                           Case { " -1:00:00.000", -3600.0 },
                           Case { "0:00:10", 10.0 },
                           Case { "2:30", 9000.0 },
                           Case { "", 0.0 },
                           Case { "garbage", 0.0 },
                           Case { "0:0x:05.000", 0.0 } })
    {
        SCOPED_TRACE (c.text);
        // The tolerance is relative, so the cases that expect 0 must match exactly.
        EXPECT_NEAR (parseTimeText (c.text), c.seconds, std::abs (c.seconds) * 1e-12);
    }

    const auto huge = parseTimeText ("99999999999999999999999:00:00.000"); // no overflow, no wrap
    EXPECT_TRUE (std::isfinite (huge));
    EXPECT_GT (huge, 0.0);

    // These times have at most three decimals, so the millisecond text loses nothing of them.
    for (const auto t : { -7261.25, -0.001, 0.0, 0.5, 86399.999 })
        EXPECT_NEAR (parseTimeText (formatTimeText (t)), t, 1e-9);
}
