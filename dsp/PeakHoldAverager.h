#pragma once

#include "dsp/StereoBlock.h"
#include "dsp/StereoMovingSum.h"

#include <cstdint>

/** Holds the rectified stereo peak for 150 ms and averages the held level over 150 ms. A peak is held
    until the hold length passes without a new peak in either lane; the held level then drops to the
    current input. setHoldTime allocates (prepare step); processing is allocation-free (audio thread). */
class PeakHoldAverager
{
public:
    /** Hold and window of ceil (0.15 x rate) frames. */
    void setHoldTime (double rate);

    StereoFrame processFrame (StereoFrame x) noexcept
    {
        const StereoFrame a { std::abs (x.left), std::abs (x.right) };

        if (a.left > held.left || a.right > held.right)
            holdCounter = 0;

        if (holdCounter < holdLength)
        {
            held = StereoFrame::max (held, a);
            ++holdCounter;
        }
        else
        {
            held = a;
            holdCounter = 0;
        }

        window.push (held);
        return held;
    }

    /** Updates hold and window from a block's valid frames; the block is not changed. */
    void processBlock (const StereoBlock& block) noexcept
    {
        for (int i = 0; i < block.count; ++i)
            processFrame (block.frames[i]);
    }

    /** Clears window, held level and counter; the hold length stays. */
    void reset() noexcept;

    /** The mean of the held level over the window. */
    StereoFrame getMean() const noexcept { return window.getMean(); }
    StereoFrame getHeld() const noexcept { return held; }
    std::int32_t getHoldLength() const noexcept { return holdLength; }

private:
    StereoMovingSum window;
    StereoFrame held;
    std::int32_t holdCounter = 0;
    std::int32_t holdLength = 0;
};
