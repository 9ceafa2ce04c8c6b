/*
 * Turns one disc side's settings, markers, placement model and level summary into a map of display
 * texts. computeSideStatistics writes the side's name, speed, diameter, duration and consumption
 * itself, then hands the same map to one helper per topic, which adds keys of its own. Settings
 * come from the side's own record, with the parameter table used only to convert them. Hotspots
 * and marker diameters come from the model's slots, and slotInModel guards every read of a slot.
 * No state is kept between calls.
 */
#include "product/SideStatisticsBuilder.h"

#include "product/GrooveFollowingRanges.h"
#include "product/ProductParameters.h"
#include "disc/CoarsePlacementModel.h"
#include "disc/DiscSide.h"
#include "disc/SidePlanner.h"
#include "disc/TimeText.h"

#include "dsp/ExtremaTracker.h"
#include "framework/MeasureUnit.h"
#include "framework/NumberText.h"
#include "framework/ParamList.h"
#include "framework/Parameter.h"

#include <cmath>
#include <cstdint>

namespace
{
    using P = ProductParameters;

    // Passed as a plain int to formatDistance and formatUnitValue, so the values must keep
    // matching what those functions expect. formatDistance is given model figures in metres for
    // lengths, while formatUnitValue is given numbers already in the display unit.
    enum Kind
    {
        centimetreKind = 0,
        micrometreKind = 2,
        pitchKind = 3,
        velocityKind = 4
    };

    double plainValue (const DiscSide& side, const ParamList& parameters, int index)
    {
        return GrooveFollowingRanges::sidePlainValue (side, parameters, index);
    }

    // Checks both the model's slot count and the size of its slot array, because callers index the
    // array straight after. Slots come from marker times and tracker entries, and either may lie
    // outside the model.
    bool slotInModel (const CoarsePlacementModel& model, std::int64_t slot)
    {
        return model.isComputed() && slot >= 0 && slot < model.slotCount && slot < (std::int64_t) model.slots.size();
    }

    // The first entry has no suffix, so the keys run "max_velocity", "max_velocity_1",
    // "max_velocity_2".
    juce::String withSuffix (int n)
    {
        return n == 0 ? juce::String() : "_" + juce::String (n);
    }

    // One measure's hotspots: value, time and diameter, metric and imperial, for each valid entry.
    // Valid entries are numbered without gaps so that readers can stop at the first missing suffix.
    template <typename ValueText>
    void addHotspots (SideStatistics& stats, const CoarsePlacementModel& model, const ExtremaTracker& tracker,
                      const juce::String& measure, ValueText valueText)
    {
        // Counts the entries written, not the entries looked at: if entries 0 and 2 are valid and
        // entry 1 is not, they get the suffixes "" and "_1".
        int n = 0;
        for (int i = 0; i < ExtremaTracker::numEntries; ++i)
        {
            const auto slot = tracker.getPosition (i);
            if (! tracker.isValid (i) || ! slotInModel (model, slot))
                continue;

            const auto s = withSuffix (n++);
            const double value = tracker.getValue (i);
            stats[measure + s] = valueText (value, slot, false);
            stats[measure + "_imp" + s] = valueText (value, slot, true);
            // The inverse of the slot computation in addMarkers. The cast keeps the fraction of a
            // second that an integer division would drop.
            stats[measure + "_time" + s] = formatMinutesSecondsMillis ((double) slot / SidePlanner::slotsPerSecond);
            const double diameter = 2.0 * model.slots[(size_t) slot].radius;
            stats[measure + "_diameter" + s] = formatDistance (diameter, centimetreKind, 1, false, true);
            stats[measure + "_diameter_imp" + s] = formatDistance (diameter, centimetreKind, 1, true, true);
        }
    }

    // Marker times count in seconds from the side's begin, and markerLength is in seconds too. On
    // a 300 s side with markers at 60 and 200 and a length of 3, the tracks are 60, 200 - 60 - 3 =
    // 137 and 300 - 200 - 3 = 97 seconds long. The lengths rely on the markers being in ascending
    // order.
    void addMarkers (SideStatistics& stats, const DiscSide& side, const CoarsePlacementModel& model, double markerLength)
    {
        const auto& markers = side.markers;
        stats["markers_count"] = juce::String ((int) markers.size());

        for (size_t i = 0; i < markers.size(); ++i)
        {
            const auto key = "marker_" + juce::String ((int) i + 1);
            const double t = markers[i];
            stats[key + "_time"] = formatMinutesSecondsMillis (t);
            // The track before the marker, without the previous marker's band.
            stats[key + "_length"] = formatMinutesSecondsMillis (i == 0 ? t : t - markers[i - 1] - markerLength);

            const auto slot = (std::int64_t) std::floor (t * SidePlanner::slotsPerSecond);
            if (std::isfinite (t) && slotInModel (model, slot))
            {
                const double diameter = 2.0 * model.slots[(size_t) slot].radius;
                stats[key] = formatDistance (diameter, centimetreKind, 1, false, true);
                stats[key + "_imp"] = formatDistance (diameter, centimetreKind, 1, true, true);
            }
            else
            {
                // The time and length of this marker are still shown; only its diameter stays
                // blank, which readers take like a missing key.
                stats[key] = {};
                stats[key + "_imp"] = {};
            }
        }

        // The track after the last marker has no marker to end it, so it runs to the side's end. A
        // side without markers gets no such key.
        if (! markers.isEmpty())
            stats["marker_last_length"] = formatMinutesSecondsMillis (side.end - side.begin - markers[markers.size() - 1] - markerLength);
    }

    void addPitchAndWidth (SideStatistics& stats, const DiscSide& side, const ParamList& parameters)
    {
        const double landUm = plainValue (side, parameters, P::LandUM);
        const double widthUm = plainValue (side, parameters, P::InitialGrooveWidthUM);

        // The record holds normalised values, so a switch is on from 0.5 up. Either the fixed
        // pitch or the base pitch and land are written, never both; the groove width is written in
        // both cases.
        if (side.getValue (P::FixedPitchMode) >= 0.5f)
        {
            const double pitch = plainValue (side, parameters, P::FixedPitchR_mm);
            stats["fixed_pitch"] = formatUnitValue (pitch, pitchKind, 1, false, true);
            stats["fixed_pitch_imp"] = formatUnitValue (pitch, pitchKind, 1, true, true);
        }
        else
        {
            // Micrometres to metres to millimetres: a land of 20 and a width of 60 give 0.08 mm,
            // hence 12.5 turns per millimetre. A sum of zero or less would have no usable
            // reciprocal and gets no base pitch.
            const double pitchMm = (landUm + widthUm) * 1e-6 * 1000.0;
            if (pitchMm > 0.0)
            {
                // Turns per millimetre of a groove of the initial width plus its land.
                stats["base_pitch"] = formatUnitValue (1.0 / pitchMm, pitchKind, 1, false, true);
                stats["base_pitch_imp"] = formatUnitValue (1.0 / pitchMm, pitchKind, 1, true, true);
            }
            stats["land"] = formatUnitValue (landUm, micrometreKind, 0, false, true);
            stats["land_imp"] = formatUnitValue (landUm, micrometreKind, 0, true, true);
        }

        stats["groove_width"] = formatUnitValue (widthUm, micrometreKind, 0, false, true);
        stats["groove_width_imp"] = formatUnitValue (widthUm, micrometreKind, 0, true, true);
    }

    void addHotspotsOfAllMeasures (SideStatistics& stats, const DiscSide& side, const ParamList& parameters, const CoarsePlacementModel& model)
    {
        if (! model.isComputed())
            return;

        // Makes the text function for one kind. The inner lambda must capture kind by value, since
        // it outlives the call that made it.
        const auto distanceText = [] (int kind)
        {
            return [kind] (double value, std::int64_t, bool imperial) { return formatDistance (value, kind, 1, imperial, true); };
        };

        addHotspots (stats, model, model.excursionTracker, "max_excursion", distanceText (micrometreKind));
        addHotspots (stats, model, model.velocityTracker, "max_velocity", distanceText (velocityKind));
        addHotspots (stats, model, model.landTracker, "min_land", distanceText (micrometreKind));

        // The groove widths furthest from the initial width, narrower or wider. Empty entries of the width
        // trackers have no slot and take no part: they would otherwise rank as the largest deviations.
        const double initialWidth = plainValue (side, parameters, P::InitialGrooveWidthUM) * 1e-6;
        // Both differences are taken so that a larger deviation is a larger positive number: with
        // an initial width of 60 µm, a narrow 45 gives 15 and a wide 85 gives 25, so the two sorts
        // rank in one list.
        ExtremaTracker deviation (true);
        for (int i = 0; i < ExtremaTracker::numEntries; ++i)
            if (model.narrowWidthTracker.isValid (i))
                deviation.add (initialWidth - model.narrowWidthTracker.getValue (i), model.narrowWidthTracker.getPosition (i), 0);
        for (int i = 0; i < ExtremaTracker::numEntries; ++i)
            if (model.wideWidthTracker.isValid (i))
                deviation.add (model.wideWidthTracker.getValue (i) - initialWidth, model.wideWidthTracker.getPosition (i), 0);

        // The tracker's value here is only the deviation used for ranking. The text shows the
        // groove width itself, looked up again by slot, so the first argument is ignored.
        addHotspots (stats, model, deviation, "max_deviation", [&model] (double, std::int64_t slot, bool imperial)
        {
            double width = 0.0;
            // The wide tracker is asked first, so a slot held by both shows its wide width.
            if (! model.wideWidthTracker.findValueAt (slot, width))
                model.narrowWidthTracker.findValueAt (slot, width);
            return formatDistance (width, micrometreKind, 1, imperial, true);
        });
    }

    void addGainsAndCalibration (SideStatistics& stats, const DiscSide& side, const ParamList& parameters)
    {
        stats["input_gain"] = NumberText::fixed (plainValue (side, parameters, P::LatheGain), 1) + " dB";
        stats["preview_offset"] = NumberText::fixed (plainValue (side, parameters, P::PreviewOffset), 1) + " dB";

        // The peak level that cuts each velocity at 1 kHz, from the reference level of the 0 dB velocity.
        const double referenceGain = std::pow (10.0, plainValue (side, parameters, P::dBFS_for_0_dB) / 20.0);
        // With 0 dB set to 5 cm/s at -20 dBFS, the reference gain is 0.1 and 10 cm/s needs 20
        // log10 (0.1 * 10 / 5) = -14.0 dBFS. A reference velocity of zero or less leaves the dBFS
        // texts out, but the velocities are still listed.
        const double referenceVelocity = plainValue (side, parameters, P::cm_sec_for_0_dB);
        const double velocities[] { 10.0, 7.0, 5.0 };
        for (int k = 0; k < 3; ++k)
        {
            // These keys count from "_0", unlike the hotspots, whose first entry has no suffix.
            const auto n = juce::String (k);
            stats["calibration_cm_sec_" + n] = NumberText::fixed (velocities[k], 0) + " cm/s";
            if (referenceVelocity > 0.0)
                stats["calibration_dBFS_" + n] = NumberText::fixed (20.0 * std::log10 (referenceGain * velocities[k] / referenceVelocity), 1) + " dBFS";
        }
    }

    void addLevels (SideStatistics& stats, const SideLevelSummary& levels)
    {
        // The louder channel decides. Silence is left out because its logarithm is minus infinity.
        const double peak = juce::jmax (levels.peakLeft, levels.peakRight);
        if (peak > 0.0 && std::isfinite (peak))
            stats["peak_level"] = NumberText::fixed (20.0 * std::log10 (peak), 1) + " dBFS";

        // Averages the power of the channels, not their levels: 0.3 and 0.1 give the root of 0.05,
        // about 0.224, shown as -13.0 dB.
        const double rms = std::sqrt ((levels.rmsLeft * levels.rmsLeft + levels.rmsRight * levels.rmsRight) / 2.0);
        if (rms > 0.0 && std::isfinite (rms))
            stats["rms_level"] = NumberText::fixed (20.0 * std::log10 (rms), 1) + " dB";
    }
}

juce::String discSideName (int sideIndex)
{
    juce::String name;
    // Letters are digits from 1 to 26 with no zero, hence the n - 1 in both the remainder and the
    // division. Index 27 starts at n = 28, which gives "B" and leaves n = 1, which puts "A" in
    // front: "AB". A negative index counts as 0 and gives "A".
    for (int n = juce::jmax (0, sideIndex) + 1; n > 0; n = (n - 1) / 26)
        name = juce::String::charToString ((juce::juce_wchar) ('A' + (n - 1) % 26)) + name;
    return name;
}

SideStatistics computeSideStatistics (int sideIndex,
                                      const DiscSide& side,
                                      const ParamList& parameters,
                                      const CoarsePlacementModel& model,
                                      const SideLevelSummary& levels)
{
    SideStatistics stats;

    if (sideIndex >= 0)
        stats["disc_side"] = discSideName (sideIndex);

    stats["disc_speed"] = parameters.getParameter (P::DiscSpeedRPM).normalisedToText (side.getValue (P::DiscSpeedRPM));
    stats["disc_diameter"] = parameters.getParameter (P::DiscDiameterType).normalisedToTextWithUnit (side.getValue (P::DiscDiameterType));
    stats["content_duration"] = formatMinutesSecondsMillis (side.end - side.begin);

    // A side whose model holds no slots has used no disc yet: no figure from a zero radius.
    if (model.isComputed() && model.slotCount > 0 && model.innerRadius != model.outerRadius)
        stats["estimated_consumption"] = NumberText::fixed (100.0 * model.getConsumption(), 1) + "%";

    // The helpers write separate keys and read none back, so their order does not affect the
    // result.
    addMarkers (stats, side, model, plainValue (side, parameters, P::MarkLengthSec));
    addPitchAndWidth (stats, side, parameters);
    addHotspotsOfAllMeasures (stats, side, parameters, model);
    addGainsAndCalibration (stats, side, parameters);
    addLevels (stats, levels);
    return stats;
}
