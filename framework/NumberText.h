#pragma once

#include <juce_core/juce_core.h>

/** Locale-independent number texts for every parameter, settings file and preset.

    A host may switch LC_NUMERIC to a locale with a decimal comma; texts written by the framework must
    still read "0.50" and parse back everywhere, so formatting and reading use the "C" locale explicitly
    instead of the process locale. Any thread; allocates (message-thread callers only on audio paths). */
struct NumberText
{
    /** printf "%.*f": x with the given decimals (clamped to 0..17), in the C locale. */
    static juce::String fixed (double x, int decimals);

    /** printf "%d" of floor(x + 0.5); values beyond the 64-bit range are printed without decimals. */
    static juce::String rounded (double x);

    /** Reads one number the way sscanf "%lf" does (leading blanks skipped, the rest ignored), after turning
        every "," into ".". Non-finite numbers ("nan", "inf", overflow) do not read. Returns false and leaves
        out alone when no finite number is read. */
    static bool read (const juce::String& text, double& out);
};
