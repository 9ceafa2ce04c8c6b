#pragma once

#include "dsp/AudioMemory.h"
#include "dsp/Lane.h"

#include <cstddef>
#include <cstdint>

/** An owned, zero-filled array of lane values (see Lane.h) whose start is 64-byte aligned: the storage of FFT
    data, convolver blocks and kernel designs. `AlignedDoubleBuffer` holds doubles, `AlignedStereoBuffer`
    stereo frames. allocate frees the old block first; the destructor frees it. Allocation belongs to
    prepare-time code (message thread or prepare), never to the audio thread.
*/
template <typename Lane>
class BasicAlignedBuffer
{
public:
    BasicAlignedBuffer() = default;
    explicit BasicAlignedBuffer (std::uint64_t numElements) { allocate (numElements); }
    ~BasicAlignedBuffer();

    BasicAlignedBuffer (const BasicAlignedBuffer&) = delete;
    BasicAlignedBuffer& operator= (const BasicAlignedBuffer&) = delete;
    BasicAlignedBuffer (BasicAlignedBuffer&& other) noexcept;
    BasicAlignedBuffer& operator= (BasicAlignedBuffer&& other) noexcept;

    /** Frees the old block and allocates n zeroed elements (n sizeof (Lane) + 64 bytes); n = 0 leaves the
        buffer empty. inChild as for allocateAligned64. */
    void allocate (std::uint64_t n, AudioMemory::InChild inChild = AudioMemory::InChild::zeroed);

    /** Frees the block; data becomes null and the size 0. */
    void release() noexcept;

    /** Sets every element to 0; no allocation. */
    void clear() noexcept;

    Lane* data() noexcept { return elements; }
    const Lane* data() const noexcept { return elements; }
    std::uint64_t size() const noexcept { return count; }

    Lane& operator[] (std::size_t i) noexcept { return elements[i]; }
    const Lane& operator[] (std::size_t i) const noexcept { return elements[i]; }

private:
    Lane* elements = nullptr;
    std::uint64_t count = 0;
};

// Compiled once for both lanes, in AlignedDoubleBuffer.cpp.
extern template class BasicAlignedBuffer<double>;
extern template class BasicAlignedBuffer<StereoFrame>;

/** Doubles. */
using AlignedDoubleBuffer = BasicAlignedBuffer<double>;
