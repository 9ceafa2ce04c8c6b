#pragma once

#include "disc/MarkerSet.h"

#include "dsp/AudioMemory.h"
#include "framework/ParamList.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

/** One disc side of a project: its span in seconds of host time, its track markers and the normalised
    (0..1) values of the product's parameters, indexed by parameter index (the product's table decides
    which of them are per-side). A new side spans 0 to 0 with no markers and no values. Plain data. */
struct DiscSide
{
    double begin = 0.0;
    double end = 0.0;
    MarkerSet markers;
    CopiedAudioVector<float> values; // the audio thread stores the active side's values when the play head switches sides

    /** Value of parameter index; 0 for an index the side has no value for. */
    float getValue (int index) const noexcept;

    /** Stores the value of parameter index, growing the value list as needed; negative indexes are ignored. */
    void setValue (int index, float normalisedValue);

    /** values[index] = the default of parameter index, normalised; an index outside the list is ignored.
        The product's sides use GrooveFollowingRanges::initSideFromDefault, which knows the ranges that
        follow the groove width. */
    void initParameterFromDefault (int index, const ParamList& parameters);

    /** "project_begin_time_sec", "project_end_time_sec" (time texts) and "markers" (markers text). */
    std::map<juce::String, juce::String> getTimelineProperties() const;

    /** Sets begin, end or the markers from one of the three properties; other names are ignored. */
    void setTimelineProperty (const juce::String& name, const juce::String& text);
    /** The same from UTF-8 where it lies: a markers text may run to megabytes. */
    void setTimelineProperty (const juce::String& name, std::string_view text);
    void setTimelineProperty (const juce::String& name, const char* text) { setTimelineProperty (name, std::string_view (text)); }

    /** Disc speed of a "DiscSpeedRPM" choice (0..4: 33 1/3, 45, 16 2/3, 22.5, 78 rpm); out-of-range
        choices are limited to the table. */
    static double rpmForSpeedChoice (int choice) noexcept;

    /** Lookahead in revolutions of a "PreviewLookaheadR" value (1..16: n/16 revolutions, except 10 which
        is 0.6); out-of-range values are limited to the table. */
    static double revolutionsForLookaheadValue (int value) noexcept;
};
