#pragma once

#include "dsp/StereoFrame.h"

#include <cstddef>
#include <cstdint>

/** An owned, zero-filled array of stereo frames (StereoFrame) whose start is 64-byte aligned: the storage of the
    two-lane FFT and the stereo convolver. allocate frees the old block first; the destructor frees it.
    Allocation belongs to prepare-time code (message thread or prepare), never to the audio thread.
*/
class AlignedStereoBuffer
{
public:
    AlignedStereoBuffer() = default;
    explicit AlignedStereoBuffer (std::uint64_t numElements) { allocate (numElements); }
    ~AlignedStereoBuffer();

    AlignedStereoBuffer (const AlignedStereoBuffer&) = delete;
    AlignedStereoBuffer& operator= (const AlignedStereoBuffer&) = delete;
    AlignedStereoBuffer (AlignedStereoBuffer&& other) noexcept;
    AlignedStereoBuffer& operator= (AlignedStereoBuffer&& other) noexcept;

    /** Frees the old block and allocates n zeroed frames (16n + 64 bytes); n = 0 leaves the buffer empty. */
    void allocate (std::uint64_t n);

    /** Frees the block; data becomes null and the size 0. */
    void release() noexcept;

    /** Sets every element to 0; no allocation. */
    void clear() noexcept;

    StereoFrame* data() noexcept { return elements; }
    const StereoFrame* data() const noexcept { return elements; }
    std::uint64_t size() const noexcept { return count; }

    StereoFrame& operator[] (std::size_t i) noexcept { return elements[i]; }
    const StereoFrame& operator[] (std::size_t i) const noexcept { return elements[i]; }

private:
    StereoFrame* elements = nullptr;
    std::uint64_t count = 0;
};
