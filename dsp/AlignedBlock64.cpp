#include "dsp/AlignedBlock64.h"

#include "dsp/Prefault.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

void* allocateAligned64 (std::size_t numBytes)
{
    auto* raw = static_cast<unsigned char*> (std::calloc (numBytes + 64, 1));

    if (raw == nullptr)
        return nullptr;

    prefaultPages (raw, numBytes + 64); // written by the audio thread, which must take no page fault

    // The first boundary strictly after the raw address leaves at least 8 bytes (malloc aligns to 16) for the
    // raw address.
    const auto rawAddress = reinterpret_cast<std::uintptr_t> (raw);
    const auto alignedAddress = (rawAddress & ~static_cast<std::uintptr_t> (63)) + 64;
    auto* aligned = raw + (alignedAddress - rawAddress);
    std::memcpy (aligned - sizeof (void*), &raw, sizeof (void*));
    return aligned;
}

void freeAligned64 (void* alignedStart) noexcept
{
    if (alignedStart == nullptr)
        return;

    void* raw = nullptr;
    std::memcpy (&raw, static_cast<unsigned char*> (alignedStart) - sizeof (void*), sizeof (void*));
    std::free (raw);
}
