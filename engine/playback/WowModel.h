#pragma once

#include "dsp/AudioMemory.h"
#include "dsp/Biquad.h"
#include "dsp/StereoFrame.h"

#include <cstdint>
#include <vector>

/** Turntable speed variation that repeats every revolution: the wall pair passes a short ring and is read
    back at a delay that moves with eight harmonics of the rotation (a few hundred microseconds at most),
    smoothed and read with cubic interpolation. With noise off the ring is a plain fixed delay of the same
    length, so the latency never changes.

    setSampleRate and setRpm rebuild the tables only when their value changes; the ring allocates only
    when the rate changes, the table never grows past the room reserved for the slowest speed.
    processSample allocates nothing. Audio thread.
*/
class WowModel
{
public:
    WowModel();

    /** Model rate in Hz. Allocates when it changes. */
    void setSampleRate (double rate);

    /** Turntable speed in rpm. */
    void setRpm (double rpm);

    /** Clears the ring and puts the smoother at rest on the fixed delay. */
    void reset() noexcept;

    /** The wall pair (A, B) in, the speed-varied pair out. */
    StereoFrame process (StereoFrame walls) noexcept;

    /** The wall pair in, the pair written delayFrames frames earlier out (no variation). */
    StereoFrame processFixed (StereoFrame walls) noexcept;

    /** process, or processFixed when varying is false, for n pairs in place. */
    void processBlock (StereoFrame* walls, int n, bool varying) noexcept;

    /** The fixed delay in frames: floor (0.0007 x rate + 0.5). */
    int32_t getDelayFrames() const noexcept { return delayFrames; }

    /** Cubic Hermite (Catmull-Rom) read of a ring at a fractional offset from the write position: offset
        delayFrames reads the frame written delayFrames frames ago, larger offsets read newer frames. */
    static StereoFrame readCubicInterpolated (const StereoFrame* ring, int32_t length, int32_t writePosition, double offset) noexcept;

    const std::vector<double>& getTable() const noexcept { return wowTable; }

private:
    void buildTables();
    void write (StereoFrame walls) noexcept;

    double sampleRate = 44100.0;
    double rpm = 33.333333333333336;
    AudioVector<StereoFrame> ring;
    int32_t writePosition = 0;
    int32_t delayFrames = 0;
    int32_t stepCount = 0;
    int32_t tableIndex = 0;
    std::vector<double> wowTable;
    Biquad smoother;
};
