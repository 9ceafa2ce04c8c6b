/*
 * Keeps one 64-byte aligned block and its element count, compiled here for doubles and stereo
 * frames. The pointer is null exactly when the count is 0, and allocate, release and both moves
 * keep it so. Freeing goes through release alone.
 */
#include "dsp/AlignedDoubleBuffer.h"

#include "dsp/AlignedBlock64.h"

#include <cstring>
#include <utility>

template <typename Lane>
BasicAlignedBuffer<Lane>::~BasicAlignedBuffer()
{
    release();
}

template <typename Lane>
BasicAlignedBuffer<Lane>::BasicAlignedBuffer (BasicAlignedBuffer&& other) noexcept
    : elements (std::exchange (other.elements, nullptr)), count (std::exchange (other.count, 0))
{
}

template <typename Lane>
BasicAlignedBuffer<Lane>& BasicAlignedBuffer<Lane>::operator= (BasicAlignedBuffer&& other) noexcept
{
    // Without this test a self-move would free the block and then take back the null pointer
    // release left.
    if (this != &other)
    {
        release();
        elements = std::exchange (other.elements, nullptr);
        count = std::exchange (other.count, 0);
    }

    return *this;
}

template <typename Lane>
void BasicAlignedBuffer<Lane>::allocate (std::uint64_t n, AudioMemory::InChild inChild)
{
    release();

    if (n == 0)
        return;

    elements = static_cast<Lane*> (allocateAligned64 ((std::size_t) n * sizeof (Lane), inChild));
    // A failed allocation leaves the buffer empty, so callers must check size or data, not the n
    // they asked for.
    count = elements != nullptr ? n : 0;
}

template <typename Lane>
void BasicAlignedBuffer<Lane>::release() noexcept
{
    freeAligned64 (elements);
    elements = nullptr;
    count = 0;
}

template <typename Lane>
void BasicAlignedBuffer<Lane>::clear() noexcept
{
    // An empty buffer holds null, which memset must not be given even for 0 bytes.
    if (elements != nullptr)
        std::memset (static_cast<void*> (elements), 0, (std::size_t) count * sizeof (Lane));
}

template class BasicAlignedBuffer<double>;
template class BasicAlignedBuffer<StereoFrame>;
