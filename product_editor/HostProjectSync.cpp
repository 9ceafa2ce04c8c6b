/*
 * Brings the host's regions and markers in line with the wanted ones by comparing lists. The sync
 * methods skip an export whose input equals the copy kept from the last complete one; otherwise
 * they run an export pass and keep the new copy only if it succeeded. A pass reads the host's list
 * once, strikes off each entry it matches, and finally deletes those left over that carry this
 * class's names. Regions are matched by name, markers by position.
 */
#include "product_editor/HostProjectSync.h"

#include <cmath>

const juce::Colour HostProjectSync::regionColour { 0xffaaaaaa };
const juce::Colour HostProjectSync::markerColour { 0xffffffff };

namespace
{
    const char* const regionPrefix = "Sulcato Region";
    const char* const markerPrefix = "M ";

    bool near (double a, double b) { return std::abs (a - b) <= HostProjectSync::matchTolerance; }

    juce::String sideLetter (int side) { return juce::String::charToString ((juce::juce_wchar) ('A' + side)); }
}

juce::String HostProjectSync::regionName (int side) { return juce::String (regionPrefix) + " (" + sideLetter (side) + ")"; }

juce::String HostProjectSync::markerSuffix (int sideCount, int selectedSide)
{
    // A negative selection counts as side 0, so -1 in a project with sides gives " (A)".
    return sideCount > 0 ? " (" + sideLetter (std::max (0, selectedSide)) + ")" : juce::String (" (SU)");
}

bool HostProjectSync::syncSideRegions (const std::vector<double>& spans)
{
    if (exportedSpans.has_value() && *exportedSpans == spans)
        return true;
    if (! exportSideRegions (spans))
        return false;
    // Reached only after a complete pass: a failed one leaves the older copy, so the next call
    // with these spans exports again.
    exportedSpans = spans;
    return true;
}

bool HostProjectSync::syncMarkers (const MarkerSet& marks, double projectBegin, const juce::String& suffix)
{
    if (exportedMarks.has_value() && exportedMarks->marks == marks && exportedMarks->projectBegin == projectBegin
        && exportedMarks->suffix == suffix)
        return true;
    if (! exportMarkers (marks, projectBegin, suffix))
        return false;
    exportedMarks = ExportedMarks { marks, projectBegin, suffix };
    return true;
}

void HostProjectSync::forgetExported()
{
    exportedSpans.reset();
    exportedMarks.reset();
}

bool HostProjectSync::exportSideRegions (const std::vector<double>& spans)
{
    if (! processor.hasReaperRegionApi())
        return false;

    auto regions = processor.getHostRegions();
    bool ok = true;
    // Spans come in pairs, so k / 2 is the side: k = 2 is side 1, "(B)". A begin without an end is
    // ignored.
    for (size_t k = 0; k + 1 < spans.size(); k += 2)
    {
        // A side from 0.2 s to 600 s becomes a region from 0 s, not -0.3 s, to 602 s.
        const double start = std::max (0.0, spans[k] - regionLeadIn);
        const double end = spans[k + 1] + regionTail;
        const auto name = regionName ((int) (k / 2));

        const auto found = std::find_if (regions.begin(), regions.end(), [&] (const HostRegion& r) { return r.name == name; });
        if (found != regions.end())
        {
            const bool same = near (found->start, start) && near (found->end, end);
            const int number = found->number;
            // Struck off even when it is unchanged, or the clean-up below would delete it. The
            // iterator is invalid from here on, hence the copies above.
            regions.erase (found);
            if (same)
                continue;
            if (! processor.hasReaperRegionApi() || ! processor.deleteHostRegion (number))
            {
                // Without the delete, adding would leave two regions of the same name, so this
                // side waits for the next sync.
                ok = false;
                continue;
            }
        }
        if (! processor.hasReaperRegionApi() || processor.addHostRegion (start, end, name, regionColour) < 0)
            ok = false;
    }

    // What is left with the prefix belongs to a side that is gone, or is a second region of a name
    // already matched.
    for (const auto& r : regions)
        if (r.name.startsWith (regionPrefix))
            if (! processor.hasReaperRegionApi() || ! processor.deleteHostRegion (r.number))
                ok = false;
    return ok;
}

bool HostProjectSync::exportMarkers (const MarkerSet& marks, double projectBegin, const juce::String& suffix)
{
    if (! processor.hasReaperMarkerApi())
        return false;

    auto markers = processor.getHostMarkers();
    bool ok = true;
    int k = 0;
    for (const double mark : marks)
    {
        const double t = projectBegin + mark;
        const auto name = markerPrefix + juce::String (++k) + suffix;

        // The nearest host marker within the tolerance is the one for this mark.
        auto found = markers.end();
        for (auto it = markers.begin(); it != markers.end(); ++it)
            if (near (it->position, t) && (found == markers.end() || std::abs (it->position - t) < std::abs (found->position - t)))
                found = it;

        if (found == markers.end())
        {
            if (! processor.hasReaperMarkerApi() || processor.addHostMarker (t, name, markerColour) < 0)
                ok = false;
            continue;
        }
        const auto host = *found;
        // Struck off so that a second mark close by cannot claim the same host marker.
        markers.erase (found);
        if (! host.name.startsWith (markerPrefix))
            continue; // the user's own marker at this place stays as it is
        // Passes the host's own position back, so a match within the tolerance is renamed but not
        // shifted.
        if (! processor.hasReaperMarkerApi() || ! processor.setHostMarker (host.number, host.position, name, markerColour))
            ok = false;
    }

    // Needs the suffix too: a pass for " (A)" leaves "M 2 (B)" alone. A mark moved from 12 s to
    // 12.5 s was added anew above, and its old marker goes here.
    for (const auto& m : markers)
        if (m.name.startsWith (markerPrefix) && m.name.endsWith (suffix))
            if (! processor.hasReaperMarkerApi() || ! processor.deleteHostMarker (m.number))
                ok = false;
    return ok;
}
