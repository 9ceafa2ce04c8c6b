#include "dsp/AlignedBlock64.h"

#include "dsp/AudioMemory.h"

void* allocateAligned64 (std::size_t numBytes)
{
    return AudioMemory::allocate (numBytes);
}

void freeAligned64 (void* alignedStart) noexcept
{
    AudioMemory::release (alignedStart);
}
