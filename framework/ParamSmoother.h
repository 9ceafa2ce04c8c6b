#pragma once

#include "dsp/AudioMemory.h"

#include <juce_core/juce_core.h>

/** The ramp configuration of one parameter: a ramp time (0.1 s by default) turned into a step count at the
    current sample rate, and the fields of a running ramp. Configured and reset where the processor is
    prepared and released, never concurrently with audio processing. Allocates nothing. */
struct ParamSmoother
{
    ParamSmoother();

    /** rampTime = seconds, then recompute. */
    void setRampTime (double seconds);
    /** rate = hertz, then recompute. */
    void setRate (double hertz);
    /** steps = ceil(rate * rampTime) (at least 1), stepSize = 1 / steps. */
    void recompute();
    /** Stops any ramp: current takes the target. */
    void reset();

    /** One smoother per parameter with the given ramp time, in memory the audio thread may write (it runs the
        ramps), which a forked child finds as it was (the ramp times are set once). */
    using Array = CopiedAudioVector<ParamSmoother>;
    static Array makeArray (int count, double rampSeconds);
    static void setRateOnAll (Array& smoothers, double hertz);
    static void resetAll (Array& smoothers);

    double rampTime = 0.1;
    double rate = 44100.0;
    bool active = false;
    int remaining = 0;
    int steps = 4410;
    double position = 0.0;
    double stepSize = 1.0 / 4410.0;
    double rampState[4] {};
    double current = 0.0;
    double target = 0.0;
};
