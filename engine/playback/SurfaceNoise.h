#pragma once

#include "dsp/AnalogCascade.h"
#include "dsp/BiquadCascade.h"
#include "dsp/StereoFrame.h"

#include <cstdint>
#include <vector>

/** Surface noise of one channel: a recorded noise table played in a loop as an impulse train at the
    table rate and interpolated by an eighth-order Chebyshev low-pass at 0.4 of the table rate.

    setTable copies into storage reserved by `reserve` (it allocates only for a longer table), so a pickup
    or speed change on the audio thread does not allocate. An empty table gives silence.
*/
class SurfaceNoise
{
public:
    SurfaceNoise();

    /** Reserves room for a table of up to maxCount values. Allocates. */
    void reserve (size_t maxCount);

    /** Table = (values - their mean) x level, played at tableRate entries per second. */
    void setTable (const double* values, size_t count, double level, double tableRate);

    /** Model rate in Hz; re-designs the low-pass. */
    void prepare (double rate) noexcept;

    void reset() noexcept;

    double process() noexcept;

    /** n samples of two channels side by side: left lanes from first, right lanes from second. */
    static void processPair (SurfaceNoise& first, SurfaceNoise& second, StereoFrame* out, int n) noexcept;

private:
    void designLowPass() noexcept;
    double nextInput() noexcept;

    std::vector<double> table;
    double tableRate = 1.0;
    double sampleRate = 44100.0;
    int64_t position = 0;
    int64_t lastIndex = -1;
    AnalogCascade prototype;
    BiquadCascade lowPass;
};
