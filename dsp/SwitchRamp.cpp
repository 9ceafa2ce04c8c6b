/*
 * Crossfades with a position that persists between blocks, so a ramp can span many calls and turn
 * round midway when the target changes.
 */
#include "dsp/SwitchRamp.h"

void SwitchRamp::setLength (std::uint32_t numFrames) noexcept
{
    length = numFrames;
    position = off ? 0 : numFrames;
}

void SwitchRamp::process (const StereoBlock& dry, StereoBlock& wet) noexcept
{
    if (off && position == 0)
    {
        wet.copyFrom (dry);
        return;
    }

    if ((! off && position == length) || dry.count <= 0)
        return;

    // length >= 1 here: with length 0 one of the two rest states above always holds.
    for (int i = 0; i < dry.count; ++i)
    {
        // With length 4, a ramp from dry uses gains 0, 0.25, 0.5, 0.75, then stays at 1.
        const auto g = (double) position / (double) length;
        wet.frames[i] = wet.frames[i] * g + dry.frames[i] * (1.0 - g);

        if (off)
        {
            if (position > 0)
                --position;
        }
        else if (position < length)
        {
            ++position;
        }
    }
}
