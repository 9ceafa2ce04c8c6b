#include "product/DiscReport.h"

#include "ui/Palette.h"

namespace
{
    bool isForbiddenInHtml (juce::juce_wchar c) noexcept
    {
        if (c == '\t' || c == '\n' || c == '\f' || c == '\r')
            return false;
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return true;
        if (c >= 0xfdd0 && c <= 0xfdef)
            return true;
        if ((c & 0xfffe) == 0xfffe)
            return true;
        return c >= 0xd800 && c <= 0xdfff;
    }

    // Missing keys read as empty texts; every text from the statistics is escaped on the way out.
    juce::String text (const SideStatistics& stats, const juce::String& key)
    {
        const auto it = stats.find (key);
        return it == stats.end() ? juce::String() : escapeHtml (it->second);
    }

    bool has (const SideStatistics& stats, const juce::String& key)
    {
        return stats.find (key) != stats.end();
    }

    // The metric text, " / " and the imperial text (the key followed by "_imp").
    juce::String pair (const SideStatistics& stats, const juce::String& key, const juce::String& suffix = {})
    {
        return text (stats, key + suffix) + " / " + text (stats, key + "_imp" + suffix);
    }

    juce::String row2 (const juce::String& first, const juce::String& second)
    {
        return "<tr><td>" + first + "</td><td>" + second + "</td></tr>\n";
    }

    juce::String row3 (const juce::String& first, const juce::String& second, const juce::String& third)
    {
        return "<tr class=\"three\"><td>" + first + "</td><td>" + second + "</td><td>" + third + "</td></tr>\n";
    }

    juce::String hotspotSuffix (int i)
    {
        return i == 0 ? juce::String() : "_" + juce::String (i);
    }

    juce::String styleSheet()
    {
        const auto accent = Palette::skyBlue.toDisplayString (false).toLowerCase();
        juce::String s;
        s << "<style>\n"
          << "h1{ font-size: 1.8em; color: #" << accent << "; margin-top: 1.5em; margin-top: 1.5em; margin-bottom: 0em;}\n"
          << "h2{ font-size: 1.3em; padding-top: 0.4em; font-size: 1.2em; font-weight: normal;}\n"
          << "h2.nopad{ font-size: 1.3em; margin-top: 0em; padding-top: 0.0em; }\n"
          << "body{ font-family: 'Open Sans', sans-serif; font-size: 13px; padding: 2em; }\n"
          << "footer{ padding-top: 2em; padding-bottom: 2em; clear: both; }\n"
          << "a:link{ text-decoration: none; color: #b3b3b3; }\n"
          << "a:visited{ text-decoration: none; color: #b3b3b3; }\n"
          << "a:hover{ text-decoration: underline; color: #404040;}\n"
          << "a:active{ text-decoration: underline; }\n"
          << "span.small{ font-size: 0.7em; }\n"
          << "div.wrap{ width: 68em; }\n"
          << "div.right{ float: right; padding-right: 2em; }\n"
          << "div.left{ float: left; }\n"
          << "table { border-collapse: collapse; width:32em; box-shadow: 2px 2px 1px #f4f4f4; }\n"
          << ".wide table { border-collapse: collapse; width:66em; }\n"
          << ".wide table table { border-collapse: collapse; width:50em; }\n"
          << "table table { border-collapse: collapse; width:22em; }\n"
          << "table td{ padding: 0.5em 0.8em; width: 50%; text-align:left; }\n"
          << "table th{ padding: 0.6em 0.8em; width: 30%; font-weight: normal; }\n"
          << "table .three td{ width: 33.333%; }\n"
          << "table .three th{ width: 33.333%; }\n"
          << "table .four td{ width: 25%; }\n"
          << "table .four th{ width: 25%; }\n"
          << "table thead td{ background-color: #e8e8e8; color: #ffffff; border: 1px solid #dddfe1;}\n"
          << "table tbody td{ border: 1px solid #dddfe1;}\n"
          << "table thead th{ background-color: #f4f4f4; border: 1px solid #dddfe1;}\n"
          << "table tbody tr{ background-color: #f9fafb;}\n"
          << "table tbody tr:nth-child(odd) { background-color: #ffffff; }\n"
          << ".col{ float: left; width: 34em; }\n"
          << ".wide{ float: left; width: 68em; page-break-inside: avoid; }\n"
          << ".neutral{ float: left; }\n"
          << "hr{ float: left; width: 80%; border: 1px solid #f0f0f0; margin-top: 3em; margin-left: 10%; margin-right: 10%; }\n"
          << ".page{ page-break-after: always; }\n"
          << "</style>\n";
        return s;
    }

    // A record seen from above: drawn inline so the report shows it without any network or file access.
    juce::String logoSvg()
    {
        const auto accent = "#" + Palette::skyBlue.toDisplayString (false).toLowerCase();
        juce::String s;
        s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"180\" height=\"32\" viewBox=\"0 0 180 32\""
          << " role=\"img\" aria-label=\"Quorvane Labs\">"
          << "<circle cx=\"16\" cy=\"16\" r=\"15\" fill=\"#222222\"/>"
          << "<circle cx=\"16\" cy=\"16\" r=\"11\" fill=\"none\" stroke=\"#444444\" stroke-width=\"1\"/>"
          << "<circle cx=\"16\" cy=\"16\" r=\"7.5\" fill=\"none\" stroke=\"#444444\" stroke-width=\"1\"/>"
          << "<circle cx=\"16\" cy=\"16\" r=\"5\" fill=\"" << accent << "\"/>"
          << "<circle cx=\"16\" cy=\"16\" r=\"1.2\" fill=\"#ffffff\"/>"
          << "<text x=\"38\" y=\"21\" font-family=\"'Open Sans', sans-serif\" font-size=\"14\""
          << " font-weight=\"600\" fill=\"#222222\">Quorvane Labs</text>"
          << "</svg>";
        return s;
    }

    void appendSide (juce::String& html, const SideStatistics& stats, int sideIndex, bool singleSided, bool fixedPitchMode)
    {
        if (sideIndex > 0)
            html << "<hr/>\n";

        html << "<div class=\"left page\">\n";
        if (! singleSided)
            html << "<h1>Disc " << (sideIndex / 2 + 1) << ", Side " << text (stats, "disc_side") << "</h1>\n";

        html << "<div class=\"col\">\n<h2>Disc Attributes</h2>\n<table>\n<tbody>\n"
             << row2 ("Speed", text (stats, "disc_speed") + " RPM")
             << row2 ("Size", text (stats, "disc_diameter"))
             << row2 ("Content Duration", text (stats, "content_duration"))
             << row2 ("Estimated Consumption", text (stats, "estimated_consumption"))
             << "</tbody>\n</table>\n";

        // Never more rows than the dictionary could describe, whatever the count text says.
        const int markerCount = juce::jlimit (0, (int) stats.size(), text (stats, "markers_count").getIntValue());

        // Without markers the lathe settings get a column of their own.
        if (markerCount == 0)
            html << "</div>\n<div class=\"col\">\n";

        // Tables are not allowed inside paragraphs, so the settings tables stand on their own.
        html << "<h2>Lathe Settings</h2>\n<table>\n<thead><tr></tr></thead>\n<tbody>\n";
        if (has (stats, "fixed_pitch"))
        {
            html << row2 ("Fixed Pitch", pair (stats, "fixed_pitch"))
                 << row2 ("Groove Width", pair (stats, "groove_width"));
        }
        else
        {
            html << row2 ("Base Pitch", pair (stats, "base_pitch"))
                 << row2 ("Groove Width", pair (stats, "groove_width"))
                 << row2 ("Land", pair (stats, "land"));
        }
        html << "</tbody>\n</table>\n</div>\n";

        if (markerCount > 0)
        {
            html << "<div class=\"col\">\n<h2>Track Marks</h2>\n<table>\n"
                 << "<thead><tr><th>Index</th><th>Position</th><th style=\"width:30%\">Diameter</th></tr></thead>\n"
                 << "<tbody>\n";
            for (int n = 1; n <= markerCount; ++n)
            {
                const auto marker = "marker_" + juce::String (n);
                html << row3 (juce::String (n), text (stats, marker + "_time"), pair (stats, marker));
            }
            html << "</tbody>\n</table>\n"
                 << "<h2>Tracks List</h2>\n<table>\n"
                 << "<thead><tr><th>Track Number</th><th>Track Length</th></tr></thead>\n<tbody>\n";
            for (int n = 1; n <= markerCount; ++n)
                html << row2 (juce::String (n), text (stats, "marker_" + juce::String (n) + "_length"));
            if (has (stats, "marker_last_length"))
                html << row2 (juce::String (markerCount + 1), text (stats, "marker_last_length"));
            html << "</tbody>\n</table>\n</div>\n";
        }

        html << "<div class=\"neutral\">\n"
             << "<div class=\"col\">\n<h2>Gain Settings</h2>\n<table>\n<thead><tr></tr></thead>\n<tbody>\n"
             << row2 ("Input Gain", text (stats, "input_gain"))
             << row2 ("Preview Offset", text (stats, "preview_offset"))
             << "</tbody>\n</table>\n</div>\n";

        // The calibration holds for the whole lathe, so it is printed once.
        html << "<div class=\"col\">\n";
        if (sideIndex == 0)
        {
            html << "<h2>Calibration</h2>\n<table>\n"
                 << "<thead><tr><th>Reference Level</th><th>Peak Velocity @ 1 kHz</th></tr></thead>\n<tbody>\n";
            for (int k = 0; k < 3; ++k)
                html << row2 (text (stats, "calibration_dBFS_" + juce::String (k)),
                              text (stats, "calibration_cm_sec_" + juce::String (k)));
            html << "</tbody>\n</table>\n";
        }
        html << "</div>\n";

        if (has (stats, "peak_level") && has (stats, "rms_level"))
        {
            html << "<div class=\"col\">\n<h2>Project Levels</h2>\n<table>\n<thead><tr></tr></thead>\n<tbody>\n"
                 << row2 ("Digital Peak", text (stats, "peak_level"))
                 << row2 ("Total RMS", text (stats, "rms_level"))
                 << "</tbody>\n</table>\n</div>\n";
        }

        html << "</div>\n"
             << "<div class=\"wide\">\n<h2>Hotspots For Test Cuts</h2>\n<table>\n"
             << "<thead><tr><th>Measure</th><th>Points Of Interest</th></tr></thead>\n<tbody>\n";
        if (fixedPitchMode)
            html << row2 ("Potential Overcuts", appendReportPointsTable (stats, "min_land", "Min Land"));
        else
            html << row2 ("Potential Overcuts", appendReportPointsTable (stats, "max_excursion", "Max Excursion"));
        html << row2 ("Excessive Groove Width", appendReportPointsTable (stats, "max_deviation", "Groove Width"))
             << row2 ("Excessive Distortion", appendReportPointsTable (stats, "max_velocity", "Max Velocity"))
             << "</tbody>\n</table>\n</div>\n"
             << "</div>\n";
    }
}

juce::String escapeHtml (const juce::String& source)
{
    juce::String out;
    out.preallocateBytes (source.getNumBytesAsUTF8() + 16);
    for (auto p = source.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
            case '&': out << "&amp;"; break;
            case '<': out << "&lt;"; break;
            case '>': out << "&gt;"; break;
            case '"': out << "&quot;"; break;
            case '\'': out << "&#39;"; break;
            default: out << juce::String::charToString (isForbiddenInHtml (c) ? (juce::juce_wchar) 0xfffd : c); break;
        }
    }
    return out;
}

juce::String appendReportPointsTable (const SideStatistics& stats, const juce::String& prefix, const juce::String& measureName)
{
    juce::String t = "<table class=\"three\" border=\"0\">";
    for (int i = 0; has (stats, prefix + "_diameter" + hotspotSuffix (i)); ++i)
    {
        const auto s = hotspotSuffix (i);
        if (i == 0)
            t << "<thead><tr><th>Position</th><th>Diameter</th><th>" << escapeHtml (measureName) << "</th></tr></thead>";
        t << "<tr><td>" << text (stats, prefix + "_time" + s) << "</td>"
          << "<td>" << pair (stats, prefix + "_diameter", s) << "</td>"
          << "<td>" << pair (stats, prefix, s) << "</td></tr>";
    }
    t << "</table>";
    return t;
}

juce::String writeDiscReportHtml (const juce::String& projectName,
                                  const std::vector<SideStatistics>& statistics,
                                  bool fixedPitchMode,
                                  juce::Time now)
{
    const auto name = projectName.trim().isEmpty() ? juce::String ("Untitled") : projectName;

    juce::String html;
    html << "<!DOCTYPE html>\n<html lang = \"en\">\n<head>\n"
         << "<meta http-equiv = \"Content-Type\" content = \"text/html; charset=UTF-8\">\n"
         << "<title>VEK Sulcato - Disc Report</title>\n"
         << styleSheet()
         << "</head>\n<body><div class=\"wrap\">\n";

    html << "<div class=\"left\"><div class=\"left\">" << logoSvg() << "</div>\n"
         << "<div class=\"right\">\n"
         << "<h2 class=\"nopad\">Project: " << escapeHtml (name) << "</h2>\n"
         << "Date: " << escapeHtml (now.toString (true, true, false, false)) << "<br>\n"
         << "</div></div>\n";

    const bool singleSided = statistics.size() == 1 && ! has (statistics.front(), "disc_side");
    for (size_t i = 0; i < statistics.size(); ++i)
        appendSide (html, statistics[i], (int) i, singleSided, fixedPitchMode);

    html << "<footer>"
         << "<a href=\"https://www.quorvanelabs.com/products/vek-sulcato-zan\">VEK Sulcato ZAN</a>"
         << " | "
         << "<a href=\"https://www.quorvanelabs.com/\">Quorvane Labs</a>"
         << "</footer>\n"
         << "</div></body>\n</html>\n";
    return html;
}
