/*
 * Checks the data a disc side keeps: its timeline written to and read back from text, its
 * parameter values by index, and the tables for speed and lookahead. The timeline tests pass the
 * text through setTimelineProperty(), as loading a saved side would.
 */
#include "disc/DiscSide.h"

#include <gtest/gtest.h>

TEST (DiscSideTest, TimelinePropertiesRoundTrip)
{
    DiscSide side;
    side.begin = -1.5;
    // 1234.5678 s is 20 min 34.5678 s. The text keeps milliseconds, so the copy ends at 1234.568
    // and not at the original value.
    side.end = 1234.5678;
    // Given out of order; the set sorts them, which is why the text starts with 2.5 s.
    side.markers = { 10.0, 2.5 };
    const auto properties = side.getTimelineProperties();
    EXPECT_EQ (properties.at ("project_begin_time_sec"), "-0:00:01.500");
    EXPECT_EQ (properties.at ("project_end_time_sec"), "0:20:34.568");
    EXPECT_EQ (properties.at ("markers"), "0:00:02.500 0:00:10.000");

    DiscSide copy;

    for (const auto& [name, text] : properties)
        copy.setTimelineProperty (name, text);

    copy.setTimelineProperty ("seed", "42"); // not a timeline property
    EXPECT_EQ (copy.begin, -1.5);
    EXPECT_NEAR (copy.end, 1234.568, 1e-9);
    EXPECT_EQ (copy.markers, side.markers);
}

// The active side takes its markers text back at every save: the text of its own markers leaves them as they are,
// the very times (a block of megabytes, made again before), and any other text gives what its parse gives, to the
// bit.
TEST (DiscSideTest, AMarkersTextKeepsTheMarkersItWasWrittenFromAndAnyOtherIsParsed)
{
    // Compares bit patterns, because == would take -0.0 for 0.0 and a NaN for different from
    // itself.
    const auto bitsOf = [] (const MarkerSet& markers) {
        std::vector<std::uint64_t> bits;
        for (const auto t : markers)
            bits.push_back (juce::readUnaligned<std::uint64_t> (&t));
        return bits;
    };
    const juce::String own = "0:00:00.000 0:00:02.500 0:00:10.000";
    // Most variants differ from the side's own text in one respect, such as a missing, added or
    // repeated marker, one millisecond, the order or the sign of zero. A comparison that is too
    // loose would keep the old markers for one of them.
    for (const juce::String& text : { own,
                                     juce::String ("0:00:02.500 0:00:10.000"),
                                     own + " 0:00:11.000",
                                     juce::String ("0:00:00.000 0:00:02.500 0:00:10.001"),
                                     juce::String ("0:00:10.000 0:00:02.500 0:00:00.000"),
                                     juce::String ("0:00:00.000 0:00:00.000 0:00:02.500 0:00:10.000"),
                                     juce::String ("-0:00:00.000 0:00:02.500 0:00:10.000"),
                                     juce::String ("0:00:00.000 0:00:02.500 0:00:09.1000"),
                                     juce::String (" x 0:00:00.000  nan 0:00:02.500 0:00:10.000 "),
                                     juce::String() })
    {
        DiscSide side;
        side.setTimelineProperty ("markers", own);
        // An unchanged address shows that the markers were not rebuilt. For other texts the
        // pointer may be stale, so it is compared only for the own text and not read through.
        const auto* times = &*side.markers.begin();
        side.setTimelineProperty ("markers", text);
        EXPECT_EQ (bitsOf (side.markers), bitsOf (parseMarkersText (text))) << text;
        if (text == own)
        {
            EXPECT_EQ (&*side.markers.begin(), times) << "the side's own text made its markers again";
        }
    }
}

TEST (DiscSideTest, ValuesGrowOnDemandAndReadZeroOutside)
{
    DiscSide side;
    EXPECT_EQ (side.getValue (49), 0.0f);
    side.setValue (49, 0.25f);
    // A negative index is ignored; the size stays at the 50 values that writing index 49 made.
    side.setValue (-1, 1.0f);
    EXPECT_EQ (side.values.size(), 50u);
    EXPECT_EQ (side.getValue (49), 0.25f);
    EXPECT_EQ (side.getValue (2), 0.0f);
}

TEST (DiscSideTest, SpeedAndLookaheadTables)
{
    EXPECT_EQ (DiscSide::rpmForSpeedChoice (0), 33.333333333333336);
    EXPECT_EQ (DiscSide::rpmForSpeedChoice (2), 16.666666666666668);
    EXPECT_EQ (DiscSide::rpmForSpeedChoice (4), 78.0);
    // A choice past the table's end gives its last speed.
    EXPECT_EQ (DiscSide::rpmForSpeedChoice (9), 78.0);
    EXPECT_EQ (DiscSide::revolutionsForLookaheadValue (1), 0.0625);
    EXPECT_EQ (DiscSide::revolutionsForLookaheadValue (8), 0.5);
    // Not a plain n / 16, which would be 0.625 here. Value 0 below is raised to the smallest
    // entry.
    EXPECT_EQ (DiscSide::revolutionsForLookaheadValue (10), 0.6);
    EXPECT_EQ (DiscSide::revolutionsForLookaheadValue (16), 1.0);
    EXPECT_EQ (DiscSide::revolutionsForLookaheadValue (0), 0.0625);
}

TEST (DiscSideTest, ParametersStartFromTheirDefaults)
{
    ParamList parameters (2);
    // The default of 25 in a range of 0 to 100 is stored normalised as 0.25. The current value of
    // 80 must not be taken, and an index outside the list must not grow the values.
    parameters.setParameter (1, std::make_unique<Parameter> ("Width", "Width", "", 0.0, 100.0, 25.0, 0));
    parameters.getParameter (1).setValue (80.0, false);

    DiscSide side;
    side.initParameterFromDefault (1, parameters);
    side.initParameterFromDefault (7, parameters); // not in the list
    EXPECT_FLOAT_EQ (side.getValue (1), 0.25f);
    EXPECT_EQ (side.values.size(), 2u);
}
