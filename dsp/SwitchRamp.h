#pragma once

#include "dsp/StereoBlock.h"

#include <cstdint>

/** Linear crossfade switch between a stage's dry and wet paths.

    position runs from 0 (fully dry) to length (fully wet) by one step per processed frame toward the
    target set with setOff. A new ramp is 1600 frames long and fully dry. Owners skip the wet path while
    isFullyOff() holds. Audio thread (setLength also from the owner's prepare step).
*/
class SwitchRamp
{
public:
    SwitchRamp() noexcept = default;

    /** Ramp length in frames (owners use floor (0.05 x rate + 0.5), 50 ms). Ends any transition: the
        ramp snaps to its target. */
    void setLength (std::uint32_t numFrames) noexcept;

    /** Target: true ramps toward dry, false toward wet. */
    void setOff (bool shouldBeOff) noexcept { off = shouldBeOff; }

    /** True when the target is dry and the ramp has arrived there. */
    bool isFullyOff() const noexcept { return off && position == 0; }

    /** True when the target is wet and the ramp has arrived there. */
    bool isFullyOn() const noexcept { return ! off && position == length; }

    bool isOff() const noexcept { return off; }
    std::uint32_t getLength() const noexcept { return length; }
    std::uint32_t getPosition() const noexcept { return position; }

    /** Mixes dry into wet over dry's count frames, result in wet: wet x g + dry x (1 - g) with
        g = position / length before each frame's step. Fully off copies dry into wet; fully on leaves
        wet alone. */
    void process (const StereoBlock& dry, StereoBlock& wet) noexcept;

private:
    std::uint32_t length = 1600;
    std::uint32_t position = 0;
    bool off = true;
};
