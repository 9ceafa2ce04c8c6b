/*
 * Builds disc reports from hand-made side statistics and inspects the resulting HTML as text. The
 * helpers supply a full side, a variant without markers and a substring counter; each case alters
 * a copy of the statistics, writes the report and looks for exact fragments, counts or their
 * order. Most cases also run the strict HTML checker over the result, and the last case feeds that
 * checker broken documents to show that it can fail.
 */
#include "product/DiscReport.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    // A side as the statistics describe it: two markers, all three hotspots of each measure, levels.
    SideStatistics sideWithMarkers (const juce::String& sideLetter)
    {
        SideStatistics s {
            { "disc_side", sideLetter },
            { "disc_speed", "33 1/3" },
            { "disc_diameter", "12 inch" },
            { "content_duration", "10:00.000" },
            { "estimated_consumption", "87.5%" },
            { "markers_count", "2" },
            { "marker_1_time", "01:00.000" }, { "marker_1_length", "01:00.000" },
            { "marker_1", "27.1 cm" }, { "marker_1_imp", "10.67 inch" },
            { "marker_2_time", "03:20.000" }, { "marker_2_length", "02:18.000" },
            { "marker_2", "22.4 cm" }, { "marker_2_imp", "8.82 inch" },
            { "marker_last_length", "06:38.000" },
            { "base_pitch", "12.5 R/mm" }, { "base_pitch_imp", "3.18 LPIx100" },
            { "land", "20 μm" }, { "land_imp", "0.79 mil" },
            { "groove_width", "60 μm" }, { "groove_width_imp", "2.36 mil" },
            { "input_gain", "0.0 dB" },
            { "preview_offset", "-3.0 dB" },
            { "calibration_cm_sec_0", "10 cm/s" }, { "calibration_dBFS_0", "-2.9 dBFS" },
            { "calibration_cm_sec_1", "7 cm/s" }, { "calibration_dBFS_1", "-6.0 dBFS" },
            { "calibration_cm_sec_2", "5 cm/s" }, { "calibration_dBFS_2", "-8.9 dBFS" },
            { "peak_level", "-0.3 dBFS" },
            { "rms_level", "-14.2 dB" },
        };
        // Adds 4 measures x 3 hotspots x 5 keys = 60 entries. Each text names its own measure,
        // field and suffix, so a cell filled from the wrong key is visible in the output.
        for (auto measure : { "max_excursion", "max_velocity", "max_deviation", "min_land" })
        {
            for (auto suffix : { "", "_1", "_2" })
            {
                const juce::String m (measure);
                s[m + suffix] = m + " value" + suffix;
                // The hotspot suffix comes last, after the unit: max_velocity_imp_1, not
                // max_velocity_1_imp. The first hotspot has no suffix.
                s[m + "_imp" + suffix] = m + " imperial" + suffix;
                s[m + "_time" + suffix] = m + " time" + suffix;
                s[m + "_diameter" + suffix] = m + " diameter" + suffix;
                s[m + "_diameter_imp" + suffix] = m + " diameter imperial" + suffix;
            }
        }
        return s;
    }

    SideStatistics sideWithoutMarkers (const juce::String& sideLetter)
    {
        auto s = sideWithMarkers (sideLetter);
        for (auto it = s.begin(); it != s.end();)
            it = it->first.startsWith ("marker_") ? s.erase (it) : std::next (it);
        s["markers_count"] = "0";
        return s;
    }

    // JUCE counts months from zero, so 11 is December.
    const juce::Time reportDate (2026, 11, 13, 15, 4);

    int countOf (const juce::String& haystack, const juce::String& needle)
    {
        int n = 0;
        // The search resumes one character after each hit and ends when indexOf returns -1, so
        // overlapping matches would be counted too.
        for (int i = haystack.indexOf (needle); i >= 0; i = haystack.indexOf (i + 1, needle))
            ++n;
        return n;
    }
}

TEST (DiscReport, FourSidesGiveTwoDiscsWithEverySectionAndOneCalibration)
{
    std::vector<SideStatistics> sides;
    for (auto letter : { "A", "B", "C", "D" })
        sides.push_back (sideWithMarkers (letter));
    // Replaces the last side, so three sides have track tables while all four keep the common
    // sections.
    sides[3] = sideWithoutMarkers ("D");

    const auto html = writeDiscReportHtml ("Night Drive LP", sides, false, reportDate);

    const int a = html.indexOf ("<h1>Disc 1, Side A</h1>");
    const int b = html.indexOf ("<h1>Disc 1, Side B</h1>");
    const int c = html.indexOf ("<h1>Disc 2, Side C</h1>");
    const int d = html.indexOf ("<h1>Disc 2, Side D</h1>");
    // A missing heading has index -1. Requiring the first to be positive and the rest to rise
    // therefore proves that all four exist, in order.
    EXPECT_TRUE (a > 0 && a < b && b < c && c < d);
    // The rule separates sides, so four sides have three.
    EXPECT_EQ (countOf (html, "<hr/>"), 3);

    for (auto section : { "Disc Attributes", "Lathe Settings", "Gain Settings", "Hotspots For Test Cuts", "Project Levels" })
        EXPECT_EQ (countOf (html, "<h2>" + juce::String (section) + "</h2>"), 4) << section;
    EXPECT_EQ (countOf (html, "<h2>Track Marks</h2>"), 3);
    EXPECT_EQ (countOf (html, "<h2>Tracks List</h2>"), 3);
    EXPECT_EQ (countOf (html, "<h2>Calibration</h2>"), 1);
    // Being found before side B's heading places the single calibration table with the first side.
    EXPECT_LT (html.indexOf ("<h2>Calibration</h2>"), b);

    EXPECT_TRUE (html.contains ("<h2 class=\"nopad\">Project: Night Drive LP</h2>"));
    // The expected text comes from the same JUCE formatting call, so it does not depend on how the
    // machine writes dates.
    EXPECT_TRUE (html.contains ("Date: " + reportDate.toString (true, true, false, false) + "<br>"));
    EXPECT_TRUE (html.contains ("<tr><td>Speed</td><td>33 1/3 RPM</td></tr>"));
    EXPECT_TRUE (html.contains ("<tr><td>Base Pitch</td><td>12.5 R/mm / 3.18 LPIx100</td></tr>"));
    EXPECT_TRUE (html.contains ("<tr class=\"three\"><td>2</td><td>03:20.000</td><td>22.4 cm / 8.82 inch</td></tr>"));
    EXPECT_TRUE (html.contains ("<tr><td>3</td><td>06:38.000</td></tr>")); // the track after the last marker
    EXPECT_TRUE (html.contains ("<tr><td>-6.0 dBFS</td><td>7 cm/s</td></tr>"));
    EXPECT_TRUE (html.contains ("<tr><td>Digital Peak</td><td>-0.3 dBFS</td></tr>"));
    EXPECT_TRUE (html.contains ("color: #8bb9e7;"));

    // Side D has no markers: no track tables, and its lathe settings open a column of their own.
    const auto sideD = html.fromFirstOccurrenceOf ("<h1>Disc 2, Side D</h1>", false, false);
    // Side D comes last, so the text after its heading contains no other side's tables, and a
    // missing section really is missing from D.
    EXPECT_FALSE (sideD.contains ("Track Marks"));
    EXPECT_TRUE (sideD.contains ("</table>\n</div>\n<div class=\"col\">\n<h2>Lathe Settings</h2>"));

    EXPECT_TRUE (testsupport::parsesAsStrictHtml (html));
}

TEST (DiscReport, ProjectWithoutSidesHasNoDiscHeadingAndEmptyNameReadsUntitled)
{
    auto single = sideWithMarkers ("A");
    // Without this key the report has no side letter to put in a heading, yet the calibration
    // table must still appear.
    single.erase ("disc_side");

    const auto html = writeDiscReportHtml ({}, { single }, false, reportDate);

    EXPECT_FALSE (html.contains ("<h1>"));
    EXPECT_FALSE (html.contains ("<hr/>"));
    EXPECT_TRUE (html.contains ("Project: Untitled</h2>"));
    EXPECT_EQ (countOf (html, "<h2>Calibration</h2>"), 1);
    EXPECT_TRUE (testsupport::parsesAsStrictHtml (html));
}

TEST (DiscReport, FixedPitchListsOvercutsByMinimumLand)
{
    auto side = sideWithMarkers ("A");
    // Swaps the variable-pitch entries for the fixed-pitch pair, so the report has nothing to fill
    // a Base Pitch or Land row with.
    side.erase ("base_pitch");
    side.erase ("land");
    side["fixed_pitch"] = "8.0 R/mm";
    side["fixed_pitch_imp"] = "2.03 LPIx100";

    const auto fixed = writeDiscReportHtml ("P", { side }, true, reportDate);
    EXPECT_TRUE (fixed.contains ("<tr><td>Fixed Pitch</td><td>8.0 R/mm / 2.03 LPIx100</td></tr>"));
    EXPECT_FALSE (fixed.contains ("Base Pitch"));
    // Matches the whole cell, because the bare word also occurs in the Min Land heading that is
    // expected next.
    EXPECT_FALSE (fixed.contains ("<td>Land</td>"));
    EXPECT_TRUE (fixed.contains ("<th>Min Land</th>"));
    // The side still carries values for max_excursion, so the column is absent by choice and not
    // for lack of data. The variable-pitch report below checks the reverse with min_land.
    EXPECT_FALSE (fixed.contains ("<th>Max Excursion</th>"));

    const auto variable = writeDiscReportHtml ("P", { sideWithMarkers ("A") }, false, reportDate);
    EXPECT_TRUE (variable.contains ("<th>Max Excursion</th>"));
    EXPECT_FALSE (variable.contains ("<th>Min Land</th>"));
    EXPECT_TRUE (variable.contains ("<th>Groove Width</th>"));
    EXPECT_TRUE (variable.contains ("<th>Max Velocity</th>"));
}

TEST (DiscReport, PointsTableHasARowPerHotspotAndIsEmptyWithout)
{
    const auto side = sideWithMarkers ("A");
    const auto table = appendReportPointsTable (side, "max_velocity", "Max Velocity");
    EXPECT_TRUE (table.startsWith ("<table class=\"three\" border=\"0\"><thead><tr><th>Position</th><th>Diameter</th><th>Max Velocity</th></tr></thead>"));
    // Follows one hotspot through all its keys: the time, then the diameter and the value, each as
    // metric / imperial. The shared suffix _1 shows that the row does not mix hotspots.
    EXPECT_TRUE (table.contains ("<tr><td>max_velocity time_1</td><td>max_velocity diameter_1 / max_velocity diameter imperial_1</td>"
                                 "<td>max_velocity value_1 / max_velocity imperial_1</td></tr>"));
    // The heading row starts with a th cell, so this counts body rows only: one each for the
    // plain, _1 and _2 keys.
    EXPECT_EQ (countOf (table, "<tr><td>"), 3);
    EXPECT_TRUE (table.endsWith ("</table>"));

    // An unknown measure still gives a closed table element, without even a heading row, so the
    // surrounding markup stays balanced.
    EXPECT_EQ (appendReportPointsTable (sideWithMarkers ("A"), "no_such_measure", "X"), "<table class=\"three\" border=\"0\"></table>");
}

TEST (DiscReport, HostileNamesAndTextsAreEscaped)
{
    // Combines a closing tag, elements, both kinds of quote and an entity that is already escaped.
    // The last must come out as &amp;amp;, so that the reader sees the text exactly as entered.
    const juce::String hostile = "</h2><script>alert('x')</script><img src=x onerror=\"y\">&amp;";
    auto side = sideWithMarkers ("<b>A</b>");
    side["marker_1_time"] = hostile;
    side["max_excursion_time"] = hostile;
    // A control character and a noncharacter, which escaping alone cannot make valid in HTML. Each
    // is expected to become the replacement character U+FFFD.
    side["input_gain"] = juce::String ("bell") + juce::String::charToString (7) + juce::String::charToString (0xfffe);

    const auto html = writeDiscReportHtml (hostile, { side }, false, reportDate);

    EXPECT_FALSE (html.contains ("<script"));
    EXPECT_FALSE (html.contains ("<img"));
    // The closing bracket matters: the report's own br tags begin with the same two characters but
    // do not match.
    EXPECT_FALSE (html.contains ("<b>"));
    EXPECT_TRUE (html.contains ("Project: &lt;/h2&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&lt;img src=x onerror=&quot;y&quot;&gt;&amp;amp;</h2>"));
    EXPECT_TRUE (html.contains ("Side &lt;b&gt;A&lt;/b&gt;</h1>"));
    EXPECT_TRUE (html.contains (juce::String ("bell") + juce::String::charToString (0xfffd) + juce::String::charToString (0xfffd)));
    EXPECT_TRUE (testsupport::parsesAsStrictHtml (html));
}

TEST (DiscReport, NeedsNothingFromTheNetwork)
{
    const auto html = writeDiscReportHtml ("P", { sideWithMarkers ("A"), sideWithMarkers ("B") }, false, reportDate);
    // Each fragment is a way for a page to load something from elsewhere. The comparison ignores
    // case because HTML tag and attribute names do.
    for (auto loader : { "<link", "<script", "<img", "<iframe", "@import", "url(", "src=" })
        EXPECT_FALSE (html.containsIgnoreCase (loader)) << loader;
    // Graphics are still present, but as inline SVG, which needs no request.
    EXPECT_TRUE (html.contains ("<svg"));
}

TEST (DiscReport, EmptyListGivesHeadHeaderAndFooterOnly)
{
    const auto html = writeDiscReportHtml ("P", {}, false, reportDate);
    EXPECT_TRUE (html.contains ("<title>VEK Sulcato - Disc Report</title>"));
    EXPECT_TRUE (html.contains ("Project: P</h2>"));
    EXPECT_TRUE (html.contains ("<footer>"));
    // No sides also means no calibration table, although the document must remain complete and
    // valid.
    EXPECT_FALSE (html.contains ("<table"));
    EXPECT_TRUE (testsupport::parsesAsStrictHtml (html));
}

TEST (DiscReport, StrictCheckerCatchesBrokenDocuments)
{
    // The check itself must fail on the faults it is there to find, or a passing report proves nothing.
    const juce::String head = "<!DOCTYPE html><html><head><title>t</title></head><body>";
    // A paragraph may not contain a table, and the document in the next check leaves one div open.
    EXPECT_FALSE (testsupport::parsesAsStrictHtml (head + "<p><table><tr><td>x</td></tr></table></p></body></html>"));
    EXPECT_FALSE (testsupport::parsesAsStrictHtml (head + "<div><div></div></body></html>"));
    // The valid counterpart, without which a checker that rejected everything would pass this
    // case.
    EXPECT_TRUE (testsupport::parsesAsStrictHtml (head + "<div><table><tbody><tr><td>x</td></tr></tbody></table></div></body></html>"));
}
