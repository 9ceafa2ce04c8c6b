// The rules behind the lathe page's buttons and menus: side span at the playhead, marks following the
// begin, monitor choices, menu items and results, stored disc diameters, base pitch to land.
#include "product_editor/LatheControlRules.h"

#include "product/ProductParameters.h"

#include <gtest/gtest.h>

namespace
{
    using namespace LatheControlRules;
    using P = ProductParameters;

    // GoogleTest builds a new fixture for each TEST_F, so the tests do not share this state
    // object. Tests that need no state use another suite name, because TEST and TEST_F may not be
    // mixed in one suite.
    class LatheControlRulesTest : public ::testing::Test
    {
    protected:
        ParamStateManager state { ProductParameters::createParameters(), "VEK Sulcato ZAN.conf" };

        void set (int index, double value) { state.setParameterNormalised (index, state.valueToNormalised (index, value)); }
    };

    // Turns an action into text so the tables can hold expected results as strings: value 2 for
    // parameter 72 with the reset flag reads "72 := 2.0 + breaker reset". One decimal is enough
    // for the calibration steps of 0.5.
    std::string describe (const std::optional<MenuAction>& a)
    {
        if (! a)
            return "nothing";
        return std::to_string (a->parameter) + " := " + juce::String (a->value, 1).toStdString() + (a->resetBreaker ? " + breaker reset" : "");
    }
}

TEST (LatheControlRules, SideStartAndEndAtThePlayhead)
{
    struct Case
    {
        const char* name;
        bool start;
        double t, begin, end, newBegin, newEnd;
    };
    // The side from 10 to 100 is 90 s long, so a start at 100 moves the end to 190, and an end at
    // 10 would put the begin at -80, which is held at 0. In the last case the end lies before the
    // begin, so 100 + 1200 = 1300 serves as the end; the new start 200 is before it and leaves it
    // there.
    for (const auto& c : { Case { "start before the end keeps the end", true, 50, 10, 100, 50, 100 },
                           Case { "start at the end keeps the length", true, 100, 10, 100, 100, 190 },
                           Case { "start after the end keeps the length", true, 120, 10, 100, 120, 210 },
                           Case { "end after the begin keeps the begin", false, 80, 10, 100, 10, 80 },
                           Case { "end at the begin keeps the length", false, 10, 10, 100, 0, 10 },
                           Case { "end before the begin, length from 0", false, 200, 300, 400, 100, 200 },
                           Case { "unknown times: one second", true, 30, -1, -1, 30, 31 },
                           Case { "unknown times, end: the side starts at 0", false, 30, -1, -1, 0, 30 },
                           Case { "longer than 35 minutes is cut", true, 0, 10, 5000, 0, 2100 },
                           Case { "begin after end: 20 minutes assumed", true, 200, 100, 50, 200, 1300 } })
    {
        SCOPED_TRACE (c.name);
        const auto s = c.start ? sideStartAt (c.t, c.begin, c.end) : sideEndAt (c.t, c.begin, c.end);
        EXPECT_DOUBLE_EQ (s.begin, c.newBegin);
        EXPECT_DOUBLE_EQ (s.end, c.newEnd);
    }

    // Marks keep their place in the song: shifted by the begin's move, those outside the new side dropped.
    EXPECT_EQ (marksFollowingBegin ({ 5, 15, 30, 50 }, 10, 30), (MarkerSet { 5, 20 }));
    // A begin moved back by 10 s raises each mark by 10. In the check above, 5, 15, 30 and 50
    // become -5, 5, 20 and 40, and a side of 30 s keeps 5 and 20.
    EXPECT_EQ (marksFollowingBegin ({ 5, 15 }, -10, 100), (MarkerSet { 15, 25 }));
    EXPECT_FALSE (markerSetsDiffer (marksFollowingBegin ({ 5, 15 }, 0, 100), { 5, 15 })) << "an unchanged set sends nothing";

    EXPECT_EQ ((std::vector<int> { monitorChoice (0), monitorChoice (1), monitorChoice (2), monitorChoice (3), monitorChoice (4) }),
               (std::vector<int> { 0, 1, 2, 4, 3 }));
}

TEST_F (LatheControlRulesTest, QualityMenuItemsAndResults)
{
    // Menu ids are offset from the values they set: value + 1 for quality, value + 20 for the
    // breaker. Quality 2 must therefore tick the third item, and breaker 1 the item with id 21.
    set (P::Quality, 2);
    set (P::CircuitBreaker, 1);
    const auto quality = qualityItems (state);
    ASSERT_EQ (quality.size(), 3u);
    EXPECT_EQ (quality[0].id, 1);
    EXPECT_EQ (quality[0].text, "Eco");
    EXPECT_EQ (quality[2].text, "Insane");
    EXPECT_TRUE (quality[2].ticked && ! quality[1].ticked);
    const auto breaker = circuitBreakerItems (state);
    ASSERT_EQ (breaker.size(), 3u);
    EXPECT_EQ (breaker[1].id, 21);
    EXPECT_EQ (breaker[1].text, "Indication");
    EXPECT_TRUE (breaker[1].ticked);
    EXPECT_EQ (safetyFilterItem (state).text, "Safety 19 kHz filter");
    EXPECT_EQ (safetyFilterItem (state).id, 10);

    struct Case
    {
        int result;
        const char* expected;
    };
    // A JUCE menu returns 0 when it is dismissed, so that result must change nothing. Ids 4, 11
    // and 23 lie just past their groups and guard the upper bounds.
    for (const auto& c : { Case { 0, "nothing" }, Case { 1, "73 := 0.0" }, Case { 3, "73 := 2.0" }, Case { 4, "nothing" },
                           Case { 10, "71 := 1.0" }, Case { 11, "nothing" }, Case { 20, "72 := 0.0 + breaker reset" },
                           Case { 22, "72 := 2.0 + breaker reset" }, Case { 23, "nothing" }, Case { -1, "nothing" } })
        EXPECT_EQ (describe (qualityMenuResult (c.result, state)), c.expected) << c.result;

    set (P::SafetyBandwidth, 1);
    EXPECT_EQ (describe (qualityMenuResult (10, state)), "71 := 0.0") << "the filter item flips the switch";
}

TEST_F (LatheControlRulesTest, MeterMenuIdsRoundTripTheirValues)
{
    // From -12 to +12 dB in steps of 0.5 there are 49 items, with 0 dB at index 24. An id is the
    // base plus twice the value, which keeps it whole: 200100 - 24 = 200076 for -12 dB.
    set (P::PPMMeterCalibration, -12.0);
    const auto ppm = calibrationItems (state, P::PPMMeterCalibration, ppmCalibrationBase);
    ASSERT_EQ (ppm.size(), 49u);
    EXPECT_EQ (ppm.front().id, 200076);
    EXPECT_EQ (ppm.front().text, "-12.0 dB");
    EXPECT_TRUE (ppm.front().ticked);
    EXPECT_EQ (ppm[24].text, "+0.0 dB");
    EXPECT_EQ (ppm[25].text, "+0.5 dB");
    EXPECT_EQ (ppm.back().id, 200124);
    EXPECT_EQ (std::count_if (ppm.begin(), ppm.end(), [] (auto& i) { return i.ticked; }), 1);
    EXPECT_EQ (calibrationItems (state, P::VUMeterCalibration, vuCalibrationBase)[24].id, 200200);

    const auto pitch = pitchMeterItems (state);
    ASSERT_EQ (pitch.size(), 2u);
    EXPECT_EQ (pitch[1].id, 100002);
    EXPECT_EQ (pitch[1].text, "Distance");
    EXPECT_EQ (levelMeterTypeItems (state)[0].id, 200001);
    EXPECT_EQ (levelMeterTypeItems (state)[1].text, "Analog");

    struct Case
    {
        int id;
        const char* expected;
    };
    // Reading an id back halves its distance from the base: 200223 - 200200 = 23 gives 11.5 dB.
    // The two calibration ranges end at 200124 and 200224, so 200125 and 200225 must match
    // nothing.
    for (const auto& c : { Case { 100001, "45 := 0.0" }, Case { 100002, "45 := 1.0" }, Case { 100003, "nothing" },
                           Case { 200000, "nothing" }, Case { 200001, "46 := 0.0" }, Case { 200002, "46 := 1.0" },
                           Case { 200003, "nothing" }, Case { 200076, "51 := -12.0" }, Case { 200101, "51 := 0.5" },
                           Case { 200124, "51 := 12.0" }, Case { 200125, "nothing" }, Case { 200176, "52 := -12.0" },
                           Case { 200223, "52 := 11.5" }, Case { 200225, "nothing" }, Case { 299999, "nothing" },
                           Case { 300000, "nothing" }, Case { 9000, "nothing" } })
        EXPECT_EQ (describe (meterMenuResult (c.id, state)), c.expected) << c.id;
}

TEST_F (LatheControlRulesTest, DiscTypesUseTheirStoredLimitsOnlyWhenTheyAreSound)
{
    // The number in the element name is not the type index: types 0, 1 and 2 use 7, 10 and 12.
    EXPECT_EQ (discDiametersElement (state, 0), "discDiameters_7");
    EXPECT_DOUBLE_EQ (readStoredDiscDiameterMin (state, 2), 106.4) << "nothing stored: the table";
    EXPECT_DOUBLE_EQ (readStoredDiscDiameterMax (state, 2), 292.6);

    struct Case
    {
        const char* stored;
        double expected;
    };
    // A stored text counts when it parses to a finite number in the accepted range; otherwise the
    // table's 106.4 is returned. 1e400 is too large for a double, while 79.9 and 500 are valid
    // numbers outside the range.
    for (const auto& c : { Case { "95.5", 95.5 }, Case { "abc", 106.4 }, Case { "", 106.4 }, Case { "nan", 106.4 },
                           Case { "1e400", 106.4 }, Case { "500", 106.4 }, Case { "79.9", 106.4 }, Case { "120", 120.0 } })
    {
        SCOPED_TRACE (c.stored);
        ASSERT_TRUE (state.setSetting ("discDiameters_10", "discDiameterMin_mm", c.stored));
        EXPECT_DOUBLE_EQ (readStoredDiscDiameterMin (state, 1), c.expected);
    }

    // Storing writes both limits of the current type with one decimal.
    set (P::DiscDiameterType, 2);
    // The second decimal is lost on purpose: 100.04 is stored as "100.0", and 100.0 is what comes
    // back when this type is chosen again below.
    set (P::DiscDiameterMinMM, 100.04);
    set (P::DiscDiameterMaxMM, 292.6);
    ASSERT_TRUE (storeDiscDiameters (state));
    juce::String text;
    ASSERT_TRUE (state.getSetting ("discDiameters_12", "discDiameterMax_mm", text));
    EXPECT_EQ (text, "292.6");
    ASSERT_TRUE (state.getSetting ("discDiameters_12", "discDiameterMin_mm", text));
    EXPECT_EQ (text, "100.0");

    // Choosing a type: its stored limits (or the table's), the defaults from the table.
    applyDiscType (state, 0);
    EXPECT_EQ (state.getParameterInt (P::DiscDiameterType), 0);
    EXPECT_NEAR (state.getParameterValue (P::DiscDiameterMinMM), 97.4, 1e-6);
    EXPECT_NEAR (state.getParameterValue (P::DiscDiameterMaxMM), 168.3, 1e-6);
    EXPECT_DOUBLE_EQ (state.getParameterDefault (P::DiscDiameterMaxMM), 168.3);
    // Applying type 0 in between replaced both diameters, so the 100.0 expected here has to come
    // from the stored text and not from a leftover parameter value.
    applyDiscType (state, 2);
    EXPECT_NEAR (state.getParameterValue (P::DiscDiameterMinMM), 100.0, 1e-6);
    EXPECT_NEAR (state.getParameterValue (P::DiscDiameterMaxMM), 292.6, 1e-6);
    EXPECT_DOUBLE_EQ (state.getParameterDefault (P::DiscDiameterMinMM), 106.4);
}

TEST (LatheControlRules, BasePitchGivesTheLandAndBack)
{
    // The land is what remains of one groove's spacing: 1000 / 12.5 = 80, less 60, gives 20.
    const double land = landForBasePitch (12.5, 60.0, 0.0);
    EXPECT_DOUBLE_EQ (land, 20.0);
    EXPECT_DOUBLE_EQ (1000.0 / (land + 60.0), 12.5) << "the refresh cycle's pitch of that land";
    EXPECT_DOUBLE_EQ (landForBasePitch (25.0, 75.0, 0.0), 0.0) << "floored at the land's minimum";
    // 1000 / 25 - 75 = -35, so the minimum in the third argument wins. A pitch of 0, which has no
    // reciprocal, also gives the minimum.
    EXPECT_DOUBLE_EQ (landForBasePitch (25.0, 75.0, 5.0), 5.0);
    EXPECT_DOUBLE_EQ (landForBasePitch (0.0, 75.0, 5.0), 5.0);
}
