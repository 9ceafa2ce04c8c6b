#include "dsp/StereoCappedDelayLine.h"

#include <algorithm>

bool StereoCappedDelayLine::setCapacity (std::uint32_t frames)
{
    const bool made = frames == 0 || ring.allocate (frames, AudioMemory::InChild::zeroed);
    if (frames == 0 || ! made)
        ring = {};
    capacity = made ? frames : 0;
    length = std::min (length, capacity);
    writeIndex = 0;
    reset();
    return made;
}

void StereoCappedDelayLine::setLength (std::uint32_t frames) noexcept
{
    frames = std::min (frames, capacity);
    // The frames a longer delay adds come from before its history: what the ring holds there was never in it.
    if (frames > length)
        silentBefore = std::max (silentBefore, written - (std::int64_t) length);
    length = frames;
}

void StereoCappedDelayLine::process (const StereoFrame* in, StereoFrame* out, int count) noexcept
{
    if (count <= 0)
        return;

    // Inputs numbered from `written - length` on come out now, the first `silent` of them as silence.
    const auto firstOut = written - (std::int64_t) length;
    auto silent = (int) std::clamp<std::int64_t> (silentBefore - firstOut, 0, count);
    auto readIndex = length == 0 ? writeIndex : (writeIndex + capacity - length) % capacity;

    for (int i = 0; i < count; ++i)
    {
        const StereoFrame x = in[i];
        StereoFrame y = x;
        if (length > 0)
        {
            y = silent > 0 ? StereoFrame {} : ring[readIndex];
            silent = std::max (0, silent - 1);
            if (++readIndex == capacity)
                readIndex = 0;
        }
        if (capacity > 0)
        {
            ring[writeIndex] = x;
            if (++writeIndex == capacity)
                writeIndex = 0;
        }
        out[i] = y;
    }

    written += count;
}
