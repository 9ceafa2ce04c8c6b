#pragma once

#include "dsp/BiquadCascade.h"
#include "dsp/MovingSum.h"
#include "dsp/OnePole.h"
#include "dsp/SeededRandom.h"
#include "dsp/StereoFrame.h"

#include <cstdint>

/** Groove wear traced by one stylus wall: where the groove accelerates hard the worn wall is smoother
    (the position follows a smoothed copy), and the wear adds a fine grain whose level grows with the
    mean acceleration.

    amount is signed: wall A gets -amount, wall B +amount (a negative amount gives only the inverted
    grain, no smoothing). `prepare` allocates; `process` does not. Audio thread.
*/
class StylusWear
{
public:
    /** Sizes the acceleration window and designs the filters for a rate in Hz (only when it changed). */
    void prepare (double rate);

    /** The next sample starts the histories afresh; the grain filter is cleared. */
    void reset() noexcept;

    /** The deviation (metres) to add to a wall position (metres). */
    double process (double position) noexcept;

    /** process for n positions of two walls side by side: (first's, second's) deviations into out. */
    static void processPair (StylusWear& first, StylusWear& second, const double* inFirst, const double* inSecond,
                             StereoFrame* out, int n) noexcept;

    double amount = 0.0;

private:
    /** n samples without the grain filter: its input impulses and the deviations to add after it. */
    void grainsAndDeviations (const double* in, double* impulses, double* deviations, int n) noexcept;

    bool firstSample = true;
    double previousPosition = 0.0;
    double previousVelocity = 0.0;
    double sampleRate = 0.0;
    int32_t averageLength = 1;
    MovingSum accelerationAverage;
    SeededRandom random;
    int32_t grainCount = 0;
    int32_t grainPeriod = 0;
    double grainEnergy = 0.0;
    OnePole positionSmoother;
    BiquadCascade grainFilter;
};
