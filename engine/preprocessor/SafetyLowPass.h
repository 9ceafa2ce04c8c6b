#pragma once

#include "dsp/FirFilter.h"
#include "dsp/StereoBlock.h"

#include <vector>

/** The 19 kHz safety low-pass on left and right: a linear-phase windowed-sinc FIR of T = 2 ceil (0.001 rate) + 1
    taps (one less when the last tap is exactly 0) under a 4-term Blackman-Harris window, latency T/2.

    Life cycle: prepare (rate) designs and sizes the history (allocates); reset clears the history; process
    filters a block on the audio thread. While the stage is switched fully off the owner still calls
    feedHistory, so that switching on continues from a primed history.
*/
class SafetyLowPass
{
public:
    static constexpr double cornerHz = 19000.0;

    /** The designed taps for a base rate (Hz), the trailing exact zero dropped. Allocates. */
    static std::vector<double> designTaps (double sampleRate);

    void prepare (double sampleRate);
    void reset() noexcept { filter.reset(); }

    /** Filters the block in place. Audio thread. */
    void process (StereoBlock& block) noexcept;

    /** Writes the block into the history without changing it. Audio thread. */
    void feedHistory (const StereoBlock& block) noexcept;

    int getTapCount() const noexcept { return (int) filter.getTapCount(); }
    int getLatencySamples() const noexcept { return getTapCount() / 2; }

private:
    FirFilter filter;
};
