#pragma once

#include <cstddef>
#include <cstdint>

/** An owned, zero-filled array of doubles whose start is 64-byte aligned: the storage of FFT data, convolver
    blocks and kernel designs. allocate frees the old block first; the destructor frees it. Allocation belongs
    to prepare-time code (message thread or prepare), never to the audio thread.
*/
class AlignedDoubleBuffer
{
public:
    AlignedDoubleBuffer() = default;
    explicit AlignedDoubleBuffer (std::uint64_t numElements) { allocate (numElements); }
    ~AlignedDoubleBuffer();

    AlignedDoubleBuffer (const AlignedDoubleBuffer&) = delete;
    AlignedDoubleBuffer& operator= (const AlignedDoubleBuffer&) = delete;
    AlignedDoubleBuffer (AlignedDoubleBuffer&& other) noexcept;
    AlignedDoubleBuffer& operator= (AlignedDoubleBuffer&& other) noexcept;

    /** Frees the old block and allocates n zeroed doubles (8n + 64 bytes); n = 0 leaves the buffer empty. */
    void allocate (std::uint64_t n);

    /** Frees the block; data becomes null and the size 0. */
    void release() noexcept;

    /** Sets every element to 0; no allocation. */
    void clear() noexcept;

    double* data() noexcept { return elements; }
    const double* data() const noexcept { return elements; }
    std::uint64_t size() const noexcept { return count; }

    double& operator[] (std::size_t i) noexcept { return elements[i]; }
    const double& operator[] (std::size_t i) const noexcept { return elements[i]; }

private:
    double* elements = nullptr;
    std::uint64_t count = 0;
};
