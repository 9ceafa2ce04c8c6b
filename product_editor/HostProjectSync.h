#pragma once

#include "disc/MarkerSet.h"
#include "framework/QuorvaneLabsAudioProcessor.h"

#include <optional>
#include <vector>

/** Mirrors the disc sides and the track marks into the host project where the REAPER bridge is bound: one
    region per side ("Sulcato Region (A)", "(B)"), one marker per mark of the current side ("M 1 (A)", ...,
    or "(SU)" in a project without sides). Only regions and markers with these names are renamed, moved,
    added or deleted; the user's own are left alone.

    A host region or marker counts as the one wanted when it lies within 1 ms of it: REAPER keeps positions
    in its own resolution, and an exact comparison would delete and re-add them at every export. The last
    copies that reached the host completely are kept, so an export runs again when the copies change, and
    after any failed host call the next sync retries it. Message thread. */
class HostProjectSync
{
public:
    explicit HostProjectSync (QuorvaneLabsAudioProcessor& processor) : processor (processor) {}

    static constexpr double matchTolerance = 0.001; ///< seconds
    static constexpr double regionLeadIn = 0.5;     ///< seconds before a side's begin
    static constexpr double regionTail = 2.0;       ///< seconds after its end
    static const juce::Colour regionColour;
    static const juce::Colour markerColour;

    /** "Sulcato Region (A)" for side 0, "(B)" for side 1, ... */
    static juce::String regionName (int side);
    /** " (A)", " (B)", ... for the selected side of a project with sides; " (SU)" without sides. */
    static juce::String markerSuffix (int sideCount, int selectedSide);

    /** Exports the side spans (begin and end of each side, in pairs, host seconds) unless the host already
        got exactly these; true when the host holds them. */
    bool syncSideRegions (const std::vector<double>& spans);
    /** Exports the marks (side seconds, ascending) at projectBegin + mark unless the host already got them
        with this begin and suffix; true when the host holds them. */
    bool syncMarkers (const MarkerSet& marks, double projectBegin, const juce::String& suffix);

    /** One export pass; true when the region API is there and every host call succeeded. */
    bool exportSideRegions (const std::vector<double>& spans);
    bool exportMarkers (const MarkerSet& marks, double projectBegin, const juce::String& suffix);

    /** Forgets what was exported, so the next sync exports again (a new editor, a project switch). */
    void forgetExported();

private:
    struct ExportedMarks
    {
        MarkerSet marks;
        double projectBegin = 0.0;
        juce::String suffix;
    };

    QuorvaneLabsAudioProcessor& processor;
    std::optional<std::vector<double>> exportedSpans;
    std::optional<ExportedMarks> exportedMarks;
};
