#include "dsp/AlignedStorage.h"

#include "dsp/Prefault.h"

#include <cstdlib>
#include <cstring>
#include <limits>

void* AlignedStorage::allocate (std::size_t count, std::size_t elementSize) noexcept
{
    constexpr std::size_t overhead = sizeof (void*) + alignment - 1;

    if (elementSize != 0 && count > (std::numeric_limits<std::size_t>::max() - overhead) / elementSize)
        return nullptr;

    const auto payload = count * elementSize;
    auto* raw = static_cast<unsigned char*> (std::calloc (payload + overhead, 1));

    if (raw == nullptr)
        return nullptr;

    // Delay rings and trees are written by the audio thread, which must take no page fault.
    prefaultPages (raw, payload + overhead);

    const auto rawAddress = reinterpret_cast<std::uintptr_t> (raw);
    const auto alignedAddress = (rawAddress + sizeof (void*) + alignment - 1) & ~std::uintptr_t (alignment - 1);
    auto* aligned = raw + (alignedAddress - rawAddress);

    std::memcpy (aligned - sizeof (void*), &raw, sizeof (void*));
    return aligned;
}

void AlignedStorage::release (void* alignedBlock) noexcept
{
    if (alignedBlock == nullptr)
        return;

    void* raw = nullptr;
    std::memcpy (&raw, static_cast<unsigned char*> (alignedBlock) - sizeof (void*), sizeof (void*));
    std::free (raw);
}
