#pragma once

#include <juce_core/juce_core.h>

/** Text forms of project times (seconds). Every form rounds to whole milliseconds first, so a time never
    shows 1000 ms, and a negative time keeps its sign. Non-finite times format as 0. Any thread. */

/** "%d:%02d:%02d.%03d" (hours, minutes, seconds, milliseconds), "-" in front of a negative time: the stored
    form of project times and markers. */
juce::String formatTimeText (double seconds);

/** The most bytes writeTimeText writes. */
constexpr size_t maxTimeTextBytes = 32;

/** formatTimeText's text written into `text` (maxTimeTextBytes at least), without a terminating zero;
    returns the bytes written. For texts made by the million (a side's markers). */
size_t writeTimeText (double seconds, char* text) noexcept;

/** The bytes writeTimeText writes of a time, without writing them. */
size_t timeTextBytes (double seconds) noexcept;

/** Reads "h:m:s.ms" with an optional leading "-"; missing or unreadable fields count as 0, so text that
    is not a time reads as 0 s. */
double parseTimeText (const juce::String& text);
/** The same, of the text up to its terminating zero. */
double parseTimeText (juce::String::CharPointerType text);

/** "%02d:%02d" of the time rounded to whole seconds, "-" in front of a negative time. */
juce::String formatMinutesSeconds (double seconds);

/** "%02d:%02d.%03d" (minutes, seconds, milliseconds), "-" in front of a negative time. */
juce::String formatMinutesSecondsMillis (double seconds);
