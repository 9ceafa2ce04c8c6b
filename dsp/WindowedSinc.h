#pragma once

#include <vector>

/** Window types of designWindowedSinc; any other value gives the rectangular window. */
enum WindowType
{
    windowRectangular = 0,
    windowBlackmanHarris4 = 1,
    windowBlackmanHarris7 = 2,
    windowHann = 3,
    windowLanczos = 4
};

/** The window value at u in [0, 1] (u = i / (taps - 1)); 1 for an unknown type. Any thread. */
double windowValue (int windowType, double u) noexcept;

/** A windowed-sinc low-pass of `taps` taps (at least 2) whose zeros fall every spacing2 / 2 taps from the
    centre: the cutoff is 1 / spacing2 of the sample rate. Whole-number sinc positions other than the centre
    are exactly 0; the taps are normalised to a DC gain of exactly 1 (they sum to 1). Allocates; any thread.
*/
std::vector<double> designWindowedSinc (int taps, double spacing2, int windowType);

/** A low-pass with cutoff fc (a fraction of the sample rate, below 0.5): sinc about tap floor(taps / 2) times
    the 4-term Blackman-Harris window, normalised to a DC gain of 1. Allocates; any thread. */
std::vector<double> designWindowedSincLowPass (int taps, double fc);
