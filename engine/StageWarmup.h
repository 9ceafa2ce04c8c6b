#pragma once

#include <algorithm>
#include <cstdint>

/** Holds a switchable stage's crossfade back until the stage has been fed for its latency again.

    A stage that does not run while it is switched fully off keeps stale (or, after a reset, empty) history
    in its delays and convolvers; crossfading into it at once would bring back old audio or a dropout for
    as long as its latency. Once switched on, the stage runs and its owner keeps the dry signal, without
    stepping the ramp, until `length` frames have passed; then the usual crossfade starts. A stage that was
    still ramping down when switched on again was never stopped and crossfades at once.
    Plain state, no allocation; the owner's thread.
*/
class StageWarmup
{
public:
    /** Frames of input the stage needs before its output is valid (its latency). A warm-up that is armed
        or running restarts with the new length. */
    void setLength (std::uint32_t frames) noexcept
    {
        length = frames;
        if (remaining > 0)
            remaining = frames;
    }
    std::uint32_t getLength() const noexcept { return length; }

    /** After prepare or reset, when the stage's state and its dry path start empty together: a stage that
        is switched off will need the full warm-up, one that is on needs none. */
    void reset (bool stageIsOff) noexcept { remaining = stageIsOff ? length : 0; }

    /** Every block for which the stage is fully off (and does not run). */
    void stopped() noexcept { remaining = length; }

    /** Every block for which the stage ran: true while its output is not valid yet, in which case the
        owner keeps the dry signal and leaves the ramp where it is. */
    bool holding (int frames) noexcept
    {
        if (remaining == 0)
            return false;

        remaining -= std::min (remaining, (std::uint32_t) std::max (frames, 0));
        return true;
    }

    bool isWarmingUp() const noexcept { return remaining > 0; }

private:
    std::uint32_t length = 0;
    std::uint32_t remaining = 0;
};
