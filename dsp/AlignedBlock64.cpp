/*
 * Forwards both calls to AudioMemory, adding no rounding or clearing, so alignment and zero-fill
 * rest there.
 */
#include "dsp/AlignedBlock64.h"

#include "dsp/AudioMemory.h"

void* allocateAligned64 (std::size_t numBytes, AudioMemory::InChild inChild)
{
    return AudioMemory::allocate (numBytes, inChild);
}

void freeAligned64 (void* alignedStart) noexcept
{
    AudioMemory::release (alignedStart);
}
