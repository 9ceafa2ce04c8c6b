#pragma once

#include "dsp/AudioMemory.h"

#include <cstdint>
#include <vector>

/** Delays the two groove walls and the groove radius by a fixed look-behind and widens the walls where the
    groove is wide, so the playback stylus sees a groove no narrower than its tip.

    The look-behind is the time that a tip-width stretch of groove takes to pass at the smallest radius and
    the slowest speed. Sized by setSampleRate (allocates); process and processDelayOnly run on the audio
    thread and allocate nothing.
*/
class StylusTracker
{
public:
    StylusTracker();

    /** Sizes the three rings for a rate in Hz (allocates; prepare time). */
    void setSampleRate (double rate);

    /** Turntable speed in rpm; speeds below the slowest supported one count as that one. */
    void setRpm (double rpm) noexcept;

    /** The next process call fills every ring with its current input first. */
    void requestRefill() noexcept { refill = true; }

    /** Delay in samples (the ring length). */
    uint32_t getLatency() const noexcept { return static_cast<uint32_t> (ringLength); }

    /** Replaces the two wall positions (metres) and the radius (metres) by their delayed values, and widens
        the delayed walls towards the current groove centre where the current groove is wide. */
    void process (double& wallA, double& wallB, double& radius) noexcept;

    /** The plain delay of process, without the radius floor and the widening. */
    void processDelayOnly (double& wallA, double& wallB, double& radius) noexcept;

    static constexpr double minRadius = 0.048;
    static constexpr double maxWidth = 0.00015;
    static constexpr double tipWidth = 7.5e-05;
    static constexpr double minRpm = 16.666666666666668;

private:
    inline void refillIfRequested (double wallA, double wallB, double radius) noexcept;
    inline void delay (double& wallA, double& wallB, double& radius) noexcept;

    double sampleRate = 44100.0;
    double rpm = 33.333333333333336;
    double samplesPerRevolution = 0.0;
    AudioVector<double> ringA, ringB, ringRadius;
    int32_t ringLength = 0;
    int32_t position = 0;
    bool refill = false;
};

/** Widens one contiguous run of the wall rings towards the groove centre: entry m of ringA and ringB (m = 0 ..
    count - 1) is the sample jTop - m older than the newest, with t = (jTop - m) inverse,
    ringA[m] = min (ringA[m], a + (centre - a) t) and ringB[m] = max (ringB[m], b + (centre - b) t). The
    baseline x86-64 (SSE2) form. No allocation; audio thread. */
void widenStylusRingsBaseline (double* ringA, double* ringB, int count, int jTop, double a, double b, double centre,
                               double inverse) noexcept;

/** The same four entries per instruction, with the same arithmetic per entry, so the same bits. Call only where
    stylusRingsHaveAvx2 is true. */
void widenStylusRingsAvx2 (double* ringA, double* ringB, int count, int jTop, double a, double b, double centre,
                           double inverse) noexcept;

/** Whether this processor runs widenStylusRingsAvx2 (checked once at start-up). */
extern const bool stylusRingsHaveAvx2;
