#pragma once

#include "dsp/Biquad.h"
#include "dsp/SeededRandom.h"
#include "dsp/StereoFrame.h"

#include <cstdint>

/** Clicks of a scratch in the groove of one wall: a first click, then a few repeats exactly one
    revolution apart (the same place on the next turns), each a band-limited impulse with a fresh cutoff
    (500 to 3000 Hz) and level (-6 to 7 dB). A zero amount freezes the generator.

    Audio thread; no allocation.
*/
class ClickGenerator
{
public:
    /** Model rate in Hz. */
    void prepare (double rate) noexcept;

    /** Clears the event filter; the countdown continues. */
    void reset() noexcept { eventFilter.reset(); }

    /** One output sample. */
    double process() noexcept;

    /** n output samples of two generators side by side: (first's, second's) into out. */
    static void processPair (ClickGenerator& first, ClickGenerator& second, StereoFrame* out, int n) noexcept;

    int32_t getRepeatsLeft() const noexcept { return repeatsLeft; }

    double sampleRate = 44100.0;
    double rpm = 33.333333333333336;
    int32_t type = 3;
    double amount = 0.1;

    /** Events fired since construction (a read-out for meters and tests). */
    int64_t getEventCount() const noexcept { return eventCount; }

private:
    /** Starts the next event (or repeat) and returns its impulse. */
    double fire() noexcept;

    int64_t eventCount = 0;
    int32_t countdown = 0;
    int32_t repeatsLeft = 0;
    SeededRandom random;
    Biquad eventFilter;
};
