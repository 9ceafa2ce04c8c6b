#pragma once

#include "dsp/Biquad.h"
#include "dsp/SeededRandom.h"
#include "dsp/StereoFrame.h"

#include <cstdint>

/** Crackle of dust in the groove of one wall: short band-limited impulses at exponentially distributed
    spacing. The rate of events grows with the groove speed (radius and rpm) and with the amount, the
    levels follow a per-pickup mixture of three normal distributions in dB.

    Event machine: idle (counting down), then one firing sample that designs the event filter and feeds
    one impulse, which rings out while the next countdown runs. Audio thread; no allocation.
*/
class CrackleGenerator
{
public:
    /** Model rate in Hz. */
    void prepare (double rate) noexcept;

    /** Clears the event filter; the countdown continues. */
    void reset() noexcept { eventFilter.reset(); }

    /** One output sample for the groove half-width offset (metres) and the radius (metres). */
    double process (double offset, double radius) noexcept;

    /** process for n offsets and radii of two generators side by side: (first's, second's) into out. */
    static void processPair (CrackleGenerator& first, CrackleGenerator& second, const double* offset,
                             const double* radius, StereoFrame* out, int n) noexcept;

    /** The level in dB of one event for an effective amount e in 0 .. 1 (draws from both sources). */
    double eventLevel (double effectiveAmount) noexcept;

    double sampleRate = 44100.0;
    double rpm = 33.333333333333336;
    int32_t type = 2;
    double amount = 0.1;

    /** Events fired since construction (a read-out for meters and tests). */
    int64_t getEventCount() const noexcept { return eventCount; }

private:
    /** Starts the next event and returns its impulse. */
    double fire (double offset, double radius) noexcept;

    int64_t eventCount = 0;
    int32_t countdown = 0;
    SeededRandom random;
    double spareNormal = 0.0;
    bool hasSpare = false;
    SeededRandom normalRandom;
    Biquad eventFilter;
    double eventGain = 1.0;
};
