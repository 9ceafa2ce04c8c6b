/*
 * Turns a count and an element size into one AudioMemory request, refusing sizes that overflow.
 */
#include "dsp/AlignedStorage.h"

#include "dsp/AudioMemory.h"

#include <limits>

void* AlignedStorage::allocate (std::size_t count, std::size_t elementSize) noexcept
{
    // Dividing the limit keeps the test itself from wrapping: with a 64-bit size, 2^61 elements of
    // 8 bytes would multiply to 0.
    if (elementSize != 0 && count > std::numeric_limits<std::size_t>::max() / elementSize)
        return nullptr;

    return AudioMemory::allocate (count * elementSize, AudioMemory::InChild::zeroed);
}

void AlignedStorage::release (void* alignedBlock) noexcept
{
    AudioMemory::release (alignedBlock);
}
