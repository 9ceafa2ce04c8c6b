/*
 * Builds one synthetic disc side and checks the text table that computeSideStatistics makes from
 * it, key by key. The side, its parameters, a groove model and a level summary live in the
 * fixture. A test changes some of them and asks for the statistics again, so each call reflects
 * the state at that moment. Parameter and marker rows need no model, while diameters, hotspots and
 * consumption do, so tests of those call computeModel first. The last test feeds two such tables
 * to the HTML report writer.
 */
#include "product/SideStatisticsBuilder.h"

#include "product/DiscReport.h"

#include "product/GrooveFollowingRanges.h"
#include "product/ProductParameters.h"
#include "disc/CoarsePlacementModel.h"
#include "disc/DiscSide.h"
#include "disc/LevelSlotStore.h"
#include "disc/SidePlanner.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    using P = ProductParameters;

    struct SideStatisticsFixture : public ::testing::Test
    {
        // The table supplies ranges and defaults, while the values under test are stored in the
        // side.
        std::unique_ptr<ParamManager> parameters = ProductParameters::createParameterTable();
        DiscSide side;
        CoarsePlacementModel model;
        SideLevelSummary levels;

        // Every per-side parameter gets its default first, so the overrides below are all that
        // differs from a default side. The groove width goes in before the land: a range that
        // follows the width is taken from the side as it stands when set is called.
        SideStatisticsFixture()
        {
            side.begin = 0.0;
            // The side lasts 600 s whatever length a test gives to computeModel. Duration and last
            // track length come from here, not from the model.
            side.end = 600.0;
            for (auto index : ProductParameters::perSideParameterIndexes)
                set (index, parameters->getParameter (index).getDefault());
            set (P::DiscSpeedRPM, 0);          // 33 1/3
            set (P::DiscDiameterType, 2);      // 12 inch
            set (P::InitialGrooveWidthUM, 60);
            set (P::LandUM, 20);
            set (P::MarkLengthSec, 2);
            set (P::FixedPitchMode, 0);
            set (P::dBFS_for_0_dB, -6);
            set (P::cm_sec_for_0_dB, 7);
            set (P::LatheGain, 1.5);
            set (P::PreviewOffset, -3);
        }

        void set (int index, double plain)
        {
            // As a side stores it (the ranges that follow the groove width relative to the side's own width).
            side.setValue (index, GrooveFollowingRanges::sideNormalisedValue (side, *parameters, index, plain));
        }

        // A model of the side with a loud passage (slots 1000 to 1099) and a quiet rest whose level steps
        // every 400 slots, so that each measure has several distinct places.
        void computeModel (double seconds, bool withSignal = true)
        {
            // The planner takes metres. These figures repeat the 60 µm and 20 µm set on the side
            // and are not read from it, so change both places together.
            PlannerSettings settings;
            settings.initialGrooveWidth = 60e-6;
            settings.minimalGrooveWidth = 30e-6;
            settings.land = 20e-6;
            LevelSlotStore store;
            const auto n = (std::int32_t) std::ceil (seconds * SidePlanner::slotsPerSecond);
            store.resize (n);
            for (std::int32_t i = 0; withSignal && i < n; ++i)
            {
                // The quiet level climbs from 0.2 by 0.05 every 400 slots and starts again after
                // seven steps: slot 900 has 0.2 + 0.05 * 2 = 0.3, slot 2400 has 0.5, slot 2800 has
                // 0.2 again. The loud 2.0 is four times the highest of these, so its place is
                // unambiguous.
                const float a = (i >= 1000 && i < 1100) ? 2.0f : 0.2f + 0.05f * (float) ((i / 400) % 7);
                LevelSlot slot;
                slot.lateralMin = -a;
                slot.lateralMax = a;
                slot.verticalMin = -0.5f * a;
                slot.verticalMax = 0.5f * a;
                slot.lateralVelocity = 3000.0f * a;
                slot.verticalVelocity = 1000.0f * a;
                store.setSlot (i, slot);
            }
            model.compute (store, settings, true, PlannerClamps {});
        }

        // Reads the fixture's current side, model and levels, so a result taken earlier does not
        // follow later changes.
        SideStatistics statistics (int sideIndex = 0)
        {
            return computeSideStatistics (sideIndex, side, *parameters, model, levels);
        }
    };

    bool has (const SideStatistics& s, const juce::String& key) { return s.find (key) != s.end(); }
}

TEST_F (SideStatisticsFixture, MarkersGiveTrackLengthsWithoutTheMarkerBands)
{
    side.markers = MarkerSet { 60.0, 200.0 };
    computeModel (600.0);
    const auto s = statistics();

    EXPECT_EQ (s.at ("markers_count"), "2");
    EXPECT_EQ (s.at ("marker_1_time"), "01:00.000");
    EXPECT_EQ (s.at ("marker_2_time"), "03:20.000");
    EXPECT_EQ (s.at ("marker_1_length"), "01:00.000");
    // The 2 s marker band is taken off after each marker: 200 - 60 - 2 = 138 s here, and 600 - 200
    // - 2 = 398 s for the last track. The first track starts at the side's begin and loses
    // nothing.
    EXPECT_EQ (s.at ("marker_2_length"), "02:18.000");
    EXPECT_EQ (s.at ("marker_last_length"), "06:38.000");
    EXPECT_EQ (s.at ("content_duration"), "10:00.000");

    // The groove moves inward: the later marker sits at a smaller diameter.
    EXPECT_TRUE (s.at ("marker_1").endsWith (" cm"));
    EXPECT_TRUE (s.at ("marker_1_imp").endsWith (" inch"));
    EXPECT_GT (s.at ("marker_1").getDoubleValue(), s.at ("marker_2").getDoubleValue());
    // Slot 60 * 195 lies at the first marker's 60 s. Twice the radius in metres, times 100, is the
    // diameter in cm, and 0.051 allows for a text rounded to one decimal.
    EXPECT_NEAR (s.at ("marker_1").getDoubleValue(), 2.0 * model.slots[60 * 195].radius * 100.0, 0.051);
}

TEST_F (SideStatisticsFixture, MarkerBeyondTheModelHasEmptyDiameterAndNoMarkersNoMarkerKeys)
{
    side.markers = MarkerSet { 30.0 };
    // The model ends at 20 s, before the marker at 30 s. The time still appears because it comes
    // from the marker alone.
    computeModel (20.0);
    auto s = statistics();
    EXPECT_EQ (s.at ("marker_1"), "");
    EXPECT_EQ (s.at ("marker_1_imp"), "");
    EXPECT_EQ (s.at ("marker_1_time"), "00:30.000");

    side.markers.clear();
    s = statistics();
    EXPECT_EQ (s.at ("markers_count"), "0");
    // The key "markers_count" does not match this prefix, as it has an s before the underscore.
    for (const auto& entry : s)
        EXPECT_FALSE (entry.first.startsWith ("marker_")) << entry.first;
}

TEST_F (SideStatisticsFixture, FixedPitchReplacesBasePitchAndLand)
{
    computeModel (60.0);
    auto s = statistics();
    EXPECT_EQ (s.at ("base_pitch"), "12.5 R/mm"); // 1 / (60 + 20 um)
    EXPECT_EQ (s.at ("land"), "20 μm");
    EXPECT_EQ (s.at ("groove_width"), "60 μm");
    EXPECT_FALSE (has (s, "fixed_pitch"));

    // The model is not computed again, so the switch between the two sets of keys follows the
    // parameter alone.
    set (P::FixedPitchMode, 1);
    set (P::FixedPitchR_mm, 8);
    s = statistics();
    EXPECT_EQ (s.at ("fixed_pitch"), "8.0 R/mm");
    EXPECT_TRUE (s.at ("fixed_pitch_imp").endsWith (" LPIx100"));
    EXPECT_FALSE (has (s, "base_pitch"));
    EXPECT_FALSE (has (s, "land"));
    EXPECT_FALSE (has (s, "land_imp"));
    EXPECT_EQ (s.at ("groove_width"), "60 μm");
}

TEST_F (SideStatisticsFixture, CalibrationRowsGiveThePeakLevelOfEachVelocity)
{
    computeModel (10.0);
    const auto s = statistics();
    EXPECT_EQ (s.at ("calibration_cm_sec_0"), "10 cm/s");
    EXPECT_EQ (s.at ("calibration_cm_sec_1"), "7 cm/s");
    EXPECT_EQ (s.at ("calibration_cm_sec_2"), "5 cm/s");
    // 7 cm/s is set to -6 dBFS, so 10 cm/s lies 20 log10 (10 / 7) = 3.1 dB higher, at -2.9, and 5
    // cm/s lies 2.9 dB lower. The lathe gain and preview offset do not shift these rows.
    EXPECT_EQ (s.at ("calibration_dBFS_0"), "-2.9 dBFS");
    EXPECT_EQ (s.at ("calibration_dBFS_1"), "-6.0 dBFS");
    EXPECT_EQ (s.at ("calibration_dBFS_2"), "-8.9 dBFS");
    EXPECT_EQ (s.at ("input_gain"), "1.5 dB");
    EXPECT_EQ (s.at ("preview_offset"), "-3.0 dB");
}

TEST_F (SideStatisticsFixture, HotspotsPointAtTheLoudPassage)
{
    computeModel (60.0);
    const auto s = statistics();

    for (auto measure : { "max_excursion", "max_velocity", "max_deviation", "min_land" })
    {
        const juce::String m (measure);
        ASSERT_TRUE (has (s, m + "_time")) << measure;
        EXPECT_TRUE (has (s, m + "_imp")) << measure;
        EXPECT_TRUE (s.at (m + "_diameter").endsWith (" cm")) << measure;
        EXPECT_TRUE (s.at (m + "_diameter_imp").endsWith (" inch")) << measure;
    }

    // The loud passage runs from slot 1000 (5.128 s) to slot 1099 (5.636 s).
    const auto excursionTime = s.at ("max_excursion_time");
    // Comparing text works as comparing times because the fields have a fixed width with leading
    // zeros.
    EXPECT_TRUE (excursionTime >= "00:05.128" && excursionTime <= "00:05.636") << excursionTime;
    EXPECT_TRUE (s.at ("max_excursion").endsWith (" μm"));
    EXPECT_TRUE (s.at ("max_velocity").endsWith (" cm/s"));
    EXPECT_TRUE (s.at ("max_velocity_imp").endsWith (" IPS"));
    EXPECT_TRUE (s.at ("max_deviation").endsWith (" μm"));

    // Three places per measure, numbered without gaps.
    EXPECT_TRUE (has (s, "max_excursion_time_1"));
    // The first place carries no number, so _1 and _2 are the second and third.
    EXPECT_TRUE (has (s, "max_excursion_time_2"));
    EXPECT_FALSE (has (s, "max_excursion_time_3"));
}

TEST_F (SideStatisticsFixture, SideShorterThanARevolutionHasNoLandHotspots)
{
    computeModel (1.0); // 195 slots; a revolution at 33 1/3 rpm takes 351
    const auto s = statistics();
    EXPECT_TRUE (has (s, "max_excursion"));
    for (const auto& entry : s)
        EXPECT_FALSE (entry.first.startsWith ("min_land")) << entry.first;
}

TEST_F (SideStatisticsFixture, SideWithoutModelReportsNoConsumptionAndNoHotspots)
{
    side.markers = MarkerSet { 10.0 };
    auto s = statistics(); // the model was never computed
    EXPECT_FALSE (has (s, "estimated_consumption"));
    // A marker keeps its row with an empty diameter, whereas consumption and hotspots leave out
    // their keys entirely.
    EXPECT_EQ (s.at ("marker_1"), "");
    for (const auto& entry : s)
        EXPECT_FALSE (entry.first.startsWith ("max_") || entry.first.startsWith ("min_")) << entry.first;

    computeModel (600.0);
    s = statistics();
    const double consumption = s.at ("estimated_consumption").getDoubleValue();
    EXPECT_TRUE (s.at ("estimated_consumption").endsWith ("%"));
    EXPECT_NEAR (consumption, 100.0 * model.getConsumption(), 0.051);
    EXPECT_GT (consumption, 0.0);
}

TEST_F (SideStatisticsFixture, LevelsOnlyWhenMeasured)
{
    computeModel (10.0);
    auto s = statistics();
    EXPECT_FALSE (has (s, "peak_level"));
    EXPECT_FALSE (has (s, "rms_level"));

    levels = { 0.5, 0.25, 0.1, 0.1 };
    s = statistics();
    // The larger of the first two values counts: 0.5 gives -6.0 dBFS, where 0.25 would give -12.0.
    // An RMS of 0.1 gives -20.0 dB.
    EXPECT_EQ (s.at ("peak_level"), "-6.0 dBFS");
    EXPECT_EQ (s.at ("rms_level"), "-20.0 dB");
}

TEST_F (SideStatisticsFixture, SideNamesAndSettingsTexts)
{
    computeModel (10.0);
    EXPECT_EQ (statistics (0).at ("disc_side"), "A");
    EXPECT_EQ (statistics (3).at ("disc_side"), "D");
    // A negative index leaves the key out instead of giving an empty name.
    EXPECT_FALSE (has (statistics (-1), "disc_side"));
    EXPECT_EQ (discSideName (25), "Z");
    EXPECT_EQ (discSideName (26), "AA");

    const auto s = statistics();
    EXPECT_EQ (s.at ("disc_speed"), "33 1/3");
    EXPECT_TRUE (s.at ("disc_diameter").startsWith ("12"));
}

TEST_F (SideStatisticsFixture, ReportOfComputedStatisticsIsValidHtml)
{
    // Real texts carry a quote (12 ") and non-ASCII units (μm); a side without a model has empty cells.
    side.markers = MarkerSet { 60.0, 200.0 };
    // Must be taken before computeModel, as the empty consumption cell checked below depends on
    // it.
    const auto withoutModel = statistics (1);
    computeModel (600.0);
    levels = { 0.9, 0.8, 0.2, 0.1 };
    const auto html = writeDiscReportHtml ("Side \"A\" & B", { statistics (0), withoutModel }, false);

    EXPECT_TRUE (html.contains ("<td>Size</td><td>12 &quot;</td>"));
    EXPECT_TRUE (html.contains ("<td>Estimated Consumption</td><td></td>"));
    EXPECT_TRUE (html.contains ("<td>06:38.000</td>"));
    EXPECT_TRUE (html.contains (" μm"));
    EXPECT_TRUE (testsupport::parsesAsStrictHtml (html));
}
