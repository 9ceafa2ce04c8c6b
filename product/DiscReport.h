#pragma once

#include "product/SideStatistics.h"

#include <juce_core/juce_core.h>

#include <vector>

/** The printable HTML project report: one page per disc side with its disc attributes, lathe settings,
    track marks and lengths, gain settings, calibration (first page), levels and hotspots for test cuts.

    The document is self-contained (inline CSS and an inline SVG logo, nothing loaded from the network)
    and every text taken from the project or the statistics is HTML-escaped. Pure functions: any thread;
    they allocate.

    projectName:    the project's name; "Untitled" when empty.
    statistics:     one dictionary per side in side order; a single dictionary without "disc_side" is a
                    project without sides and gets no "Disc n, Side X" heading.
    fixedPitchMode: the live "FixedPitchMode": potential overcuts are then listed by minimum land,
                    otherwise by maximum excursion.
    now:            the date printed in the header. */
juce::String writeDiscReportHtml (const juce::String& projectName,
                                  const std::vector<SideStatistics>& statistics,
                                  bool fixedPitchMode,
                                  juce::Time now = juce::Time::getCurrentTime());

/** The nested table of one measure's hotspots: a row per existing prefix + "_diameter" + suffix
    (suffix "", "_1", "_2", ...) with position, diameter and value; a measure without hotspots gives an
    empty table. */
juce::String appendReportPointsTable (const SideStatistics& statistics, const juce::String& prefix, const juce::String& measureName);

/** Text made safe for HTML element content and quoted attribute values: & < > " ' become character
    references, and characters that HTML forbids (controls other than tab, line feed and carriage
    return, noncharacters) become U+FFFD. */
juce::String escapeHtml (const juce::String& text);
