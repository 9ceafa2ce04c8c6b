#pragma once

/** One tracing window of a tonearm: the wall positions under the tip and how each entry is turned into its
    traced value (-(x + h) on wall A, x - h on wall B, from the lateral position x and tip height h where the
    entry touches the wall).

    Entry j (0 .. 2n) is window offset k = j - n along the groove. With `exact` the tip is turned by the
    tracking error at the exact radius: x = u sin + w cos, h = tipHeight sqrt (max (0, 1 - across^2)) with
    u = k step and across = (u cos - w sin) inverseScan. Otherwise the profile gives x = w + shear[j] and
    h = height[j].
*/
struct TonearmWindow
{
    const double* walls = nullptr;  ///< 2n + 1 wall positions, oldest first; readable 3 entries past the end
    const double* shear = nullptr;  ///< profile shear per entry (not exact); readable 3 entries past the end
    const double* height = nullptr; ///< profile tip height per entry (not exact); readable 3 entries past the end
    int n = 0;                      ///< half length: 2n + 1 entries
    double step = 0.0, trackingSin = 0.0, trackingCos = 1.0, inverseScan = 0.0, tipHeight = 0.0;
    bool wallA = true;
    bool exact = false;
};

/** Writes each entry's traced value to values[0 .. 2n] (values[2n + 1 .. 2n + 3] may be overwritten) and
    returns the entry the tip rests on: the first entry at the lowest value that is not NaN, or 0 when every
    value is NaN or infinite. The baseline x86-64 (SSE2) form. No allocation; any thread. */
int traceTonearmWindowBaseline (const TonearmWindow& window, double* values) noexcept;

/** The same with four entries per instruction: the same arithmetic per entry, so the same bits. Call only where
    tonearmWindowHasAvx2 is true. */
int traceTonearmWindowAvx2 (const TonearmWindow& window, double* values) noexcept;

/** Whether this processor runs traceTonearmWindowAvx2 (checked once at start-up). */
extern const bool tonearmWindowHasAvx2;

/** traceTonearmWindowBaseline, or its AVX2 form where the processor has it. */
inline int traceTonearmWindow (const TonearmWindow& window, double* values) noexcept
{
    if (tonearmWindowHasAvx2)
        return traceTonearmWindowAvx2 (window, values);

    return traceTonearmWindowBaseline (window, values);
}
